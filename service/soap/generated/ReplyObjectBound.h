#pragma once

#include <cstddef>
#include <cstdint>

struct soap;

// What the objects read from one reply may take in memory, kept per
// context as a runtime plug-in. Dense rows decode into more than their
// bytes: a pair of one-letter texts (46 bytes) becomes 64 bytes of list
// storage. The count is what the reply really holds, each piece in the
// allocator's block that holds it. The generated readers charge what they
// are about to hold (see PostProcess.cmake): a list's larger storage
// before it moves there, with its old storage while it moves; each object
// the runtime creates; a set's node; a text's copy. Lists grow by one item
// while they are short and by half once they are long, not by doubling:
// the many short lists of a listing's rows take no room they do not use,
// and a long list's storage and its move stay closer to its items. The
// runtime's own blocks and its text buffer (with the copy it will make of
// the text it gathers) are counted as each piece of the reply is handed to
// the parser. A reply whose objects would go past the bound is given up
// there: the reader stops and nothing more of it is read. Counting begins
// with each reply.

// Installs the bound on the context, or sets it anew. Returns the
// runtime's code of the installation.
int BoundReplyObjects(struct soap* context, int64_t maxBytes);

// Forgets the previous reply.
void ResetReplyObjects(struct soap* context);

// The bound the context's current reply went over; 0 when it went over none.
int64_t ReplyObjectsOverBound(struct soap* context);

// For the generated readers. A list, set or text reader about to hold
// `bytes` more, and `passing` more for a moment (a list's old storage while
// it moves), both as the allocator's blocks: SOAP_OK, or SOAP_LENGTH, also
// set as the context's error, when that would take the reply past its bound.
int ChargeReplyObjects(struct soap* context, size_t bytes, size_t passing);

// The allocator's block for a request of `bytes`: its header, rounded up
// to its alignment.
size_t ReplyAllocationBytes(size_t bytes);

// The room a full list of `capacity` items moves to: one item more while
// it holds fewer than eight, half as much again beyond.
size_t NextReplyListCapacity(size_t capacity);

// A list reader about to add an item: when the list has no room left it
// moves to the next room, charged first, its old storage passing while it
// moves. The move is made here, so that the list takes no more than that.
template <typename List>
int ChargeReplyListGrowth(struct soap* context, List& list) {
    const size_t capacity = list.capacity();
    if (list.size() < capacity) return 0;
    const size_t item = sizeof(typename List::value_type);
    const size_t next = NextReplyListCapacity(capacity);
    const size_t held = capacity == 0 ? 0 : ReplyAllocationBytes(capacity * item);
    if (const int refused = ChargeReplyObjects(context, ReplyAllocationBytes(next * item) - held, held)) {
        return refused;
    }
    list.reserve(next);
    return 0;
}

// A set reader that added a node.
int ChargeReplySetNode(struct soap* context);

// An object the runtime created: counted, never refused there (the runtime
// makes some while it reports a failure); the next piece of the reply
// checks the count.
void NoteReplyObject(struct soap* context, size_t bytes);

// A text the runtime handed to a string reader, about to be copied into
// the string; `handedCopy` when the runtime made a copy of its own for it,
// which lives until the string holds the text.
int ChargeReplyText(struct soap* context, const char* text, bool handedCopy);
