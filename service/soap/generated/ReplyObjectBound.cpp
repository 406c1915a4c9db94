#include "service/soap/generated/ReplyObjectBound.h"

#include <cstring>

#include "soapH.h"

namespace {

const char kReplyObjectsPluginId[] = "quindle-reply-objects";

// The allocator's blocks: a header before each, rounded up to the
// alignment, and no block smaller than the smallest.
constexpr size_t kAllocationHeader = sizeof(size_t);
constexpr size_t kAllocationAlignment = 2 * sizeof(size_t);
constexpr size_t kSmallestAllocation = 4 * sizeof(size_t);
// A string holds a text this long in itself; a longer one has a block of
// its own.
constexpr size_t kShortText = 15;
// A set's node of a number or an enumeration, with its allocation.
constexpr size_t kSetNodeBytes = 48;
// A list grows by one item up to this many, by half beyond.
constexpr size_t kShortList = 8;

// One of the runtime's blocks of `size` bytes: the size with a trailer of
// the next block and the size.
int64_t RuntimeBlockBytes(size_t size) {
    return static_cast<int64_t>(ReplyAllocationBytes(size + sizeof(void*) + sizeof(size_t)));
}

struct ReplyObjectState {
    int64_t maxBytes = 0;
    // Of the current reply, while it is read.
    bool reading = false;
    bool over = false;
    // Charged by the readers.
    int64_t charged = 0;
    // The runtime's own blocks made since the reply began, and the newest
    // one counted.
    int64_t blocks = 0;
    const void* blockMark = nullptr;
    int (*previousInitReceive)(struct soap*) = nullptr;
    int (*previousPrepareReceive)(struct soap*, const char*, size_t) = nullptr;
    int (*previousFinalReceive)(struct soap*) = nullptr;
};

ReplyObjectState* FindReplyObjects(struct soap* context) {
    return context != nullptr ? static_cast<ReplyObjectState*>(soap_lookup_plugin(context, kReplyObjectsPluginId))
                              : nullptr;
}

void ForgetReply(ReplyObjectState& state) {
    state.reading = false;
    state.over = false;
    state.charged = 0;
    state.blocks = 0;
    state.blockMark = nullptr;
}

// The runtime keeps its blocks in a list, newest first, each with a trailer
// of the next block's trailer and the block's size. Counts those made since
// the last count. When the block counted last is gone (freed), the whole
// list is counted afresh, which is what is held.
void CountNewBlocks(struct soap* context, ReplyObjectState& state) {
    const char* mark = static_cast<const char*>(state.blockMark);
    const char* block = static_cast<const char*>(context->alist);
    int64_t found = 0;
    for (; block != nullptr && block != mark; block = *reinterpret_cast<char* const*>(block)) {
        size_t size = 0;
        std::memcpy(&size, block + sizeof(void*), sizeof size);
        found += RuntimeBlockBytes(size);
    }
    state.blocks = block == nullptr && mark != nullptr ? found : state.blocks + found;
    state.blockMark = context->alist;
}

// The runtime gathers a text in its buffer and then copies it out once it
// ends: the buffer counts twice.
int64_t TextBufferBytes(const struct soap* context) { return 2 * static_cast<int64_t>(context->lablen); }

int64_t Held(const struct soap* context, const ReplyObjectState& state) {
    return state.charged + state.blocks + TextBufferBytes(context);
}

// What the reading ends with once the bound is broken. Not the runtime's
// "out of memory": while it reads an attribute value it takes that for its
// buffer's lack of room, enlarges the buffer and reads on, so each piece
// asked for after the give-up (the input's end too) would double the buffer
// again, to gigabytes.
constexpr int kGivenUp = SOAP_LENGTH;

int GiveUp(struct soap* context, ReplyObjectState& state) {
    state.over = true;
    // The rest of the reply stays unread: the connection serves no other call.
    context->keep_alive = 0;
    return context->error = kGivenUp;
}

int BeginReply(struct soap* context) {
    ReplyObjectState* state = FindReplyObjects(context);
    if (state == nullptr) return SOAP_OK;
    ForgetReply(*state);
    state->reading = true;
    state->blockMark = context->alist;
    return state->previousInitReceive != nullptr ? state->previousInitReceive(context) : SOAP_OK;
}

// Each piece of the reply, before it is parsed: what the parser made of the
// pieces before it, the runtime's blocks included.
int CheckPiece(struct soap* context, const char* data, size_t length) {
    ReplyObjectState* state = FindReplyObjects(context);
    if (state == nullptr) return SOAP_OK;
    if (state->reading) {
        if (state->over) return kGivenUp;
        CountNewBlocks(context, *state);
        if (state->maxBytes > 0 && Held(context, *state) > state->maxBytes) return GiveUp(context, *state);
    }
    return state->previousPrepareReceive != nullptr ? state->previousPrepareReceive(context, data, length) : SOAP_OK;
}

int EndReply(struct soap* context) {
    ReplyObjectState* state = FindReplyObjects(context);
    if (state == nullptr) return SOAP_OK;
    state->reading = false;
    return state->previousFinalReceive != nullptr ? state->previousFinalReceive(context) : SOAP_OK;
}

int CopyReplyObjects(struct soap*, struct soap_plugin* target, struct soap_plugin* source) {
    target->data = new ReplyObjectState(*static_cast<ReplyObjectState*>(source->data));
    return SOAP_OK;
}

void DeleteReplyObjects(struct soap*, struct soap_plugin* plugin) {
    delete static_cast<ReplyObjectState*>(plugin->data);
}

int CreateReplyObjects(struct soap* context, struct soap_plugin* plugin, void* maxBytes) {
    auto* state = new ReplyObjectState;
    state->maxBytes = *static_cast<const int64_t*>(maxBytes);
    state->previousInitReceive = context->fprepareinitrecv;
    state->previousPrepareReceive = context->fpreparerecv;
    state->previousFinalReceive = context->fpreparefinalrecv;
    plugin->id = kReplyObjectsPluginId;
    plugin->data = state;
    plugin->fcopy = &CopyReplyObjects;
    plugin->fdelete = &DeleteReplyObjects;
    context->fprepareinitrecv = &BeginReply;
    context->fpreparerecv = &CheckPiece;
    context->fpreparefinalrecv = &EndReply;
    return SOAP_OK;
}

}  // namespace

int BoundReplyObjects(struct soap* context, int64_t maxBytes) {
    if (ReplyObjectState* state = FindReplyObjects(context)) {
        state->maxBytes = maxBytes;
        return SOAP_OK;
    }
    return soap_register_plugin_arg(context, &CreateReplyObjects, &maxBytes);
}

void ResetReplyObjects(struct soap* context) {
    if (ReplyObjectState* state = FindReplyObjects(context)) ForgetReply(*state);
}

int64_t ReplyObjectsOverBound(struct soap* context) {
    const ReplyObjectState* state = FindReplyObjects(context);
    return state != nullptr && state->over ? state->maxBytes : 0;
}

int ChargeReplyObjects(struct soap* context, size_t bytes, size_t passing) {
    ReplyObjectState* state = FindReplyObjects(context);
    if (state == nullptr || !state->reading) return SOAP_OK;
    if (state->over) return context->error = kGivenUp;
    const int64_t more = static_cast<int64_t>(bytes);
    if (state->maxBytes > 0 && Held(context, *state) + more + static_cast<int64_t>(passing) > state->maxBytes) {
        return GiveUp(context, *state);
    }
    state->charged += more;
    return SOAP_OK;
}

size_t ReplyAllocationBytes(size_t bytes) {
    const size_t block = (bytes + kAllocationHeader + kAllocationAlignment - 1) & ~(kAllocationAlignment - 1);
    return block < kSmallestAllocation ? kSmallestAllocation : block;
}

size_t NextReplyListCapacity(size_t capacity) {
    return capacity < kShortList ? capacity + 1 : capacity + capacity / 2;
}

void NoteReplyObject(struct soap* context, size_t bytes) {
    ReplyObjectState* state = FindReplyObjects(context);
    // With the entry that links it into the runtime's list of objects.
    if (state != nullptr && state->reading) {
        state->charged +=
            static_cast<int64_t>(ReplyAllocationBytes(bytes) + ReplyAllocationBytes(sizeof(struct soap_clist)));
    }
}

int ChargeReplyText(struct soap* context, const char* text, bool handedCopy) {
    const size_t length = std::strlen(text);
    if (length <= kShortText) return SOAP_OK;
    // The runtime's copy has a canary and is rounded up to a pointer's size.
    const size_t handed = (length + 1 + sizeof(short) + sizeof(void*) - 1) & ~(sizeof(void*) - 1);
    return ChargeReplyObjects(context, ReplyAllocationBytes(length + 1),
                              handedCopy ? static_cast<size_t>(RuntimeBlockBytes(handed)) : 0);
}

int ChargeReplySetNode(struct soap* context) { return ChargeReplyObjects(context, kSetNodeBytes, 0); }
