#include "service/soap/SoapReplyEnd.h"

#include <strings.h>

#include <atomic>
#include <cstdint>
#include <system_error>

namespace {

const char kReplyEndPluginId[] = "quindle-reply-end";

struct SoapReplyEndState {
    // Of the current call: the bytes off the connection, how many of them
    // had come when the reply's head was parsed (-1 before), whether the
    // head named a Content-Length, and whether the reply was cut short,
    // with the system's error at the cut (0 for a close).
    int64_t wireBytes = 0;
    int64_t bodyStart = -1;
    bool lengthGiven = false;
    bool cut = false;
    int cutError = 0;
    // The runtime's failure to read the reply's head, with the status it
    // had read by then (0: not even the status line).
    int headError = SOAP_OK;
    int headStatus = 0;
    // Whether the reply was read to its end, its connection fit for the
    // next call.
    bool ended = false;
    size_t (*receive)(struct soap*, char*, size_t) = nullptr;
    int (*parseHead)(struct soap*) = nullptr;
    int (*parseHeader)(struct soap*, const char*, const char*) = nullptr;
    int (*previousInitSend)(struct soap*) = nullptr;
    int (*previousFinalReceive)(struct soap*) = nullptr;
};

// The functions the watch wraps, the same for every context: a context
// whose plug-ins are gone still reads and parses with them.
std::atomic<size_t (*)(struct soap*, char*, size_t)> g_endWrappedReceive{nullptr};
std::atomic<int (*)(struct soap*)> g_endWrappedParseHead{nullptr};
std::atomic<int (*)(struct soap*, const char*, const char*)> g_endWrappedParseHeader{nullptr};

SoapReplyEndState* FindReplyEnd(struct soap* context) {
    return static_cast<SoapReplyEndState*>(soap_lookup_plugin(context, kReplyEndPluginId));
}

// Whether the reply had all its bytes when its connection ended. A chunked
// reply's last chunk ends it before the connection does, so the runtime
// reads no further; a reply without a length runs to the connection's end,
// which the runtime reads only while the envelope is still open.
bool ReplyWhole(const struct soap* context, const SoapReplyEndState& state) {
    if (state.bodyStart < 0) return false;
    const bool chunked = (context->imode & SOAP_IO) == SOAP_IO_CHUNK || (context->mode & SOAP_IO) == SOAP_IO_CHUNK;
    if (chunked || !state.lengthGiven) return false;
    return state.wireBytes - state.bodyStart >= static_cast<int64_t>(context->length);
}

size_t ReceiveWatchingEnd(struct soap* context, char* buffer, size_t length) {
    SoapReplyEndState* state = FindReplyEnd(context);
    if (state == nullptr) return g_endWrappedReceive.load()(context, buffer, length);
    const size_t count = state->receive(context, buffer, length);
    // The connection ended, or the read gave it up part way: it carries no
    // further call, whatever the reply's head said about keeping it.
    if (count == 0) context->keep_alive = 0;
    if (count == 0 && state->wireBytes > 0 && !state->cut && !ReplyWhole(context, *state)) {
        state->cut = true;
        state->cutError = context->errnum;
    }
    state->wireBytes += static_cast<int64_t>(count);
    return count;
}

int ParseHeadWatchingEnd(struct soap* context) {
    SoapReplyEndState* state = FindReplyEnd(context);
    if (state == nullptr) return g_endWrappedParseHead.load()(context);
    const int result = state->parseHead(context);
    if (result != SOAP_OK && result != SOAP_EOF) {
        state->headError = result;
        state->headStatus = context->status;
    }
    // Read but not yet taken: the body's first bytes.
    state->bodyStart = state->wireBytes - static_cast<int64_t>(context->buflen - context->bufidx);
    return result;
}

int ParseHeaderWatchingEnd(struct soap* context, const char* key, const char* value) {
    SoapReplyEndState* state = FindReplyEnd(context);
    if (state == nullptr) return g_endWrappedParseHeader.load()(context, key, value);
    if (key != nullptr && ::strcasecmp(key, "Content-Length") == 0) state->lengthGiven = true;
    return state->parseHeader(context, key, value);
}

int BeginCallWatchingEnd(struct soap* context) {
    SoapReplyEndState* state = FindReplyEnd(context);
    if (state == nullptr) return SOAP_OK;
    ResetSoapReplyEnd(context);
    return state->previousInitSend != nullptr ? state->previousInitSend(context) : SOAP_OK;
}

// The runtime's last step of a reply it read to its end. It also takes it
// after a fault it could not read, with that failure set: only a reply read
// without one, whose connection no hook asked to close (a body short of or
// beyond its Content-Length, a bound, a refused shape), has ended.
int EndReplyWatchingEnd(struct soap* context) {
    SoapReplyEndState* state = FindReplyEnd(context);
    if (state == nullptr) return SOAP_OK;
    const bool clean = context->error == SOAP_OK;
    const int result = state->previousFinalReceive != nullptr ? state->previousFinalReceive(context) : SOAP_OK;
    state->ended = clean && result == SOAP_OK && context->keep_alive != 0;
    return result;
}

int CopyReplyEnd(struct soap*, struct soap_plugin* target, struct soap_plugin* source) {
    target->data = new SoapReplyEndState(*static_cast<SoapReplyEndState*>(source->data));
    return SOAP_OK;
}

void DeleteReplyEnd(struct soap*, struct soap_plugin* plugin) { delete static_cast<SoapReplyEndState*>(plugin->data); }

int CreateReplyEnd(struct soap* context, struct soap_plugin* plugin, void*) {
    auto* state = new SoapReplyEndState;
    state->receive = context->frecv;
    state->parseHead = context->fparse;
    state->parseHeader = context->fparsehdr;
    state->previousInitSend = context->fprepareinitsend;
    state->previousFinalReceive = context->fpreparefinalrecv;
    if (context->frecv != &ReceiveWatchingEnd) g_endWrappedReceive = context->frecv;
    if (context->fparse != &ParseHeadWatchingEnd) g_endWrappedParseHead = context->fparse;
    if (context->fparsehdr != &ParseHeaderWatchingEnd) g_endWrappedParseHeader = context->fparsehdr;
    plugin->id = kReplyEndPluginId;
    plugin->data = state;
    plugin->fcopy = &CopyReplyEnd;
    plugin->fdelete = &DeleteReplyEnd;
    context->frecv = &ReceiveWatchingEnd;
    context->fparse = &ParseHeadWatchingEnd;
    context->fparsehdr = &ParseHeaderWatchingEnd;
    context->fprepareinitsend = &BeginCallWatchingEnd;
    context->fpreparefinalrecv = &EndReplyWatchingEnd;
    return SOAP_OK;
}

}  // namespace

int WatchSoapReplyEnd(struct soap* context) {
    if (FindReplyEnd(context) != nullptr) return SOAP_OK;
    return soap_register_plugin(context, &CreateReplyEnd);
}

std::string DescribeSoapReplyCut(struct soap* context) {
    const SoapReplyEndState* state = FindReplyEnd(context);
    if (state == nullptr || !state->cut) return std::string();
    if (state->cutError != 0) {
        return "The connection to the service was lost before its answer was complete: " +
               std::system_category().message(state->cutError);
    }
    return "The service closed the connection before its answer was complete";
}

std::string DescribeSoapHeadRefusal(struct soap* context) {
    const SoapReplyEndState* state = FindReplyEnd(context);
    if (state == nullptr || state->headError == SOAP_OK) return std::string();
    // The runtime reads the status line into its message buffer and every
    // other head line into a buffer of SOAP_HDRLEN bytes, each with its
    // terminating zero.
    if (state->headError == 414 && state->headStatus == 0) {
        return "The service's reply was refused: its HTTP status line is longer than the " +
               std::to_string(sizeof(context->msgbuf) - 1) + " bytes the SOAP runtime reads";
    }
    if (state->headError == SOAP_HDR && state->headStatus != 0) {
        return "The service's reply (HTTP " + std::to_string(state->headStatus) +
               ") was refused: a line of its HTTP head is longer than the " +
               std::to_string(SOAP_HDRLEN - 1) + " bytes the SOAP runtime reads";
    }
    return std::string();
}

void ResetSoapReplyEnd(struct soap* context) {
    if (SoapReplyEndState* state = FindReplyEnd(context)) {
        state->wireBytes = 0;
        state->bodyStart = -1;
        state->lengthGiven = false;
        state->cut = false;
        state->cutError = 0;
        state->headError = SOAP_OK;
        state->headStatus = 0;
        state->ended = false;
    }
}

bool SoapReplyEnded(struct soap* context) {
    const SoapReplyEndState* state = FindReplyEnd(context);
    return state != nullptr && state->ended;
}

void CloseSoapConnectionUnlessReplyEnded(struct soap* context) {
    if (context == nullptr || !soap_valid_socket(context->socket) || SoapReplyEnded(context)) return;
    const int error = context->error;
    const int errnum = context->errnum;
    context->keep_alive = 0;
    soap_closesock(context);
    context->error = error;
    context->errnum = errnum;
}
