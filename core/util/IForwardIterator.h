#pragma once

// A sequence of records handed out one at a time. Enumerating operations
// return it as a unique_ptr; the caller reads it to the end or drops it.
template <typename T>
class IForwardIterator {
public:
    // Fills `item` with the next record and returns true; false once the
    // sequence is exhausted (`item` is then left as it was).
    virtual bool Next(T& item) = 0;
    virtual ~IForwardIterator() = default;
};
