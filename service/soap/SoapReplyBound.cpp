#include "service/soap/SoapReplyBound.h"

#include <malloc.h>

#include <atomic>
#include <utility>

#include "core/util/InflationLimit.h"
#include "service/soap/generated/ReplyObjectBound.h"

namespace {

const char kReplyBoundPluginId[] = "quindle-reply-bound";

struct SoapReplyBoundState {
    int64_t maxBytes = 0;
    // Of the current call.
    int64_t wireBytes = 0;
    int64_t parsedBytes = 0;
    // Off the socket when the reply's head was parsed and its body began;
    // -1 before.
    int64_t bodyStart = -1;
    std::string broken;
    size_t (*receive)(struct soap*, char*, size_t) = nullptr;
    int (*prepareReceive)(struct soap*, const char*, size_t) = nullptr;
    int (*previousInitSend)(struct soap*) = nullptr;
    int (*previousFinalReceive)(struct soap*) = nullptr;
    int (*parseHead)(struct soap*) = nullptr;
};

// The read and the head parser the bound wraps, the same for every
// context: a context whose plug-ins are gone still reads and parses with them.
std::atomic<size_t (*)(struct soap*, char*, size_t)> g_wrappedReceive{nullptr};
std::atomic<int (*)(struct soap*)> g_wrappedParseHead{nullptr};

SoapReplyBoundState* FindReplyBound(struct soap* context) {
    return static_cast<SoapReplyBoundState*>(soap_lookup_plugin(context, kReplyBoundPluginId));
}

std::string OverTheLimit(int64_t maxBytes) {
    return "The service's reply is larger than the limit of " + std::to_string(maxBytes) +
           " bytes; the call was given up";
}

std::string OverTheObjectLimit(int64_t maxBytes) {
    return "The service's reply would take more than " + std::to_string(maxBytes) +
           " bytes of memory once decoded, this program's own limit on a reply's decoded size; "
           "the call was given up";
}

// Notes the broken bound, and empties the text the runtime is gathering:
// the input's end closes that text (a visa or fault text run on to the
// bound, a quarter GiB), and the runtime would copy it whole once or twice
// more before the call fails. Emptied, the copies cost nothing; the buffer
// itself is the runtime's and stays whole.
void Break(struct soap* context, SoapReplyBoundState* state, std::string broken) {
    state->broken = std::move(broken);
    if (context->labbuf != nullptr && context->lablen > 0) context->labbuf[0] = '\0';
}

int BeginCall(struct soap* context) {
    SoapReplyBoundState* state = FindReplyBound(context);
    if (state == nullptr) return SOAP_OK;
    ResetSoapReplyBound(context);
    return state->previousInitSend != nullptr ? state->previousInitSend(context) : SOAP_OK;
}

size_t ReceiveCounted(struct soap* context, char* buffer, size_t length) {
    SoapReplyBoundState* state = FindReplyBound(context);
    if (state == nullptr) return g_wrappedReceive.load()(context, buffer, length);
    // Nothing more is read of a reply that broke a bound.
    if (!state->broken.empty() || ReplyObjectsOverBound(context) > 0) return 0;
    const size_t count = state->receive(context, buffer, length);
    state->wireBytes += static_cast<int64_t>(count);
    if (state->maxBytes > 0 && state->wireBytes > state->maxBytes) {
        Break(context, state, OverTheLimit(state->maxBytes));
        context->errnum = 0;
        return 0;
    }
    return count;
}

// The runtime hands over each piece it will parse, after de-chunking and
// inflating.
int PrepareReceiveCounted(struct soap* context, const char* data, size_t length) {
    SoapReplyBoundState* state = FindReplyBound(context);
    if (state == nullptr) return SOAP_OK;
    state->parsedBytes += static_cast<int64_t>(length);
    if (state->maxBytes > 0 && state->parsedBytes > state->maxBytes) {
        Break(context, state, OverTheLimit(state->maxBytes));
    } else if (context->zlib_in != SOAP_ZLIB_NONE &&
               InflationLimit().Exceeded(state->parsedBytes, state->wireBytes)) {
        Break(context, state,
              "The service's reply " + InflationLimit().Describe(state->parsedBytes, state->wireBytes) +
                  "; the call was given up");
    }
    if (!state->broken.empty()) return SOAP_LENGTH;
    return state->prepareReceive != nullptr ? state->prepareReceive(context, data, length) : SOAP_OK;
}

int ParseHead(struct soap* context) {
    SoapReplyBoundState* state = FindReplyBound(context);
    if (state == nullptr) return g_wrappedParseHead.load()(context);
    const int result = state->parseHead(context);
    // Read but not yet taken: the body's first bytes.
    state->bodyStart = state->wireBytes - static_cast<int64_t>(context->buflen - context->bufidx);
    return result;
}

// A reply whose body was not read to its length would leave the rest on
// the connection, to be read as the next reply's start: such a connection
// is closed once the reply is taken, never kept for the next call.
int EndReceive(struct soap* context) {
    SoapReplyBoundState* state = FindReplyBound(context);
    if (state == nullptr) return SOAP_OK;
    const bool chunked = (context->imode & SOAP_IO) == SOAP_IO_CHUNK;
    if (!chunked && state->bodyStart >= 0 &&
        state->wireBytes - state->bodyStart != static_cast<int64_t>(context->length)) {
        context->keep_alive = 0;
    }
    return state->previousFinalReceive != nullptr ? state->previousFinalReceive(context) : SOAP_OK;
}

int CopyReplyBound(struct soap*, struct soap_plugin* target, struct soap_plugin* source) {
    target->data = new SoapReplyBoundState(*static_cast<SoapReplyBoundState*>(source->data));
    return SOAP_OK;
}

void DeleteReplyBound(struct soap*, struct soap_plugin* plugin) {
    delete static_cast<SoapReplyBoundState*>(plugin->data);
}

int CreateReplyBound(struct soap* context, struct soap_plugin* plugin, void* maxBytes) {
    auto* state = new SoapReplyBoundState;
    state->maxBytes = *static_cast<const int64_t*>(maxBytes);
    state->receive = context->frecv;
    state->prepareReceive = context->fpreparerecv;
    state->previousInitSend = context->fprepareinitsend;
    state->previousFinalReceive = context->fpreparefinalrecv;
    state->parseHead = context->fparse;
    if (context->frecv != &ReceiveCounted) g_wrappedReceive = context->frecv;
    if (context->fparse != &ParseHead) g_wrappedParseHead = context->fparse;
    plugin->id = kReplyBoundPluginId;
    plugin->data = state;
    plugin->fcopy = &CopyReplyBound;
    plugin->fdelete = &DeleteReplyBound;
    context->frecv = &ReceiveCounted;
    context->fpreparerecv = &PrepareReceiveCounted;
    context->fprepareinitsend = &BeginCall;
    context->fpreparefinalrecv = &EndReceive;
    context->fparse = &ParseHead;
    return SOAP_OK;
}

}  // namespace

int BoundSoapReplies(struct soap* context, int64_t maxReplyBytes, int64_t maxObjectBytes) {
    // The runtime's own count misses chunked and compressed replies and
    // ends the call as a lost connection; this bound takes its place.
    context->recv_maxlength = 0;
    if (const int installed = BoundReplyObjects(context, maxObjectBytes); installed != SOAP_OK) {
        return installed;
    }
    if (SoapReplyBoundState* state = FindReplyBound(context)) {
        state->maxBytes = maxReplyBytes;
        return SOAP_OK;
    }
    return soap_register_plugin_arg(context, &CreateReplyBound, &maxReplyBytes);
}

std::string SoapReplyBoundBroken(struct soap* context) {
    const SoapReplyBoundState* state = FindReplyBound(context);
    if (state != nullptr && !state->broken.empty()) return state->broken;
    const int64_t objectBound = ReplyObjectsOverBound(context);
    return objectBound > 0 ? OverTheObjectLimit(objectBound) : std::string();
}

void ResetSoapReplyBound(struct soap* context) {
    ResetReplyObjects(context);
    if (SoapReplyBoundState* state = FindReplyBound(context)) {
        state->wireBytes = 0;
        state->parsedBytes = 0;
        state->bodyStart = -1;
        state->broken.clear();
    }
}

void ReleaseSoapReply(struct soap* context) {
    soap_destroy(context);
    soap_end(context);
    context->header = nullptr;
    context->fault = nullptr;
    malloc_trim(0);
}
