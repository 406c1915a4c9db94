#pragma once

// A sequence whose items come in two parts (a partner and the time its
// version became active). Next fills both and returns true, or returns false
// once the sequence is exhausted, leaving both as they were.
template <typename First, typename Second>
class IPairForwardIterator {
public:
    virtual bool Next(First& first, Second& second) = 0;
    virtual ~IPairForwardIterator() = default;
};
