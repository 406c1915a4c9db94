#pragma once

#include <cstdint>
#include <memory>

#include "storage/catalog/DataStreamDecorator.h"

// Receives the size of every piece that a counted write stream takes in.
class IByteCounter {
public:
    virtual void OnBytes(int64_t count) = 0;
    virtual ~IByteCounter() = default;
};

// Wraps a write stream and tells a byte counter the size of every piece the
// wrapped stream requests from its callback; everything else passes through
// unchanged. Takes no locks: one transfer at a time. The counter must
// outlive the wrapper.
class CountingWriteStream : public DataStreamDecorator, private ITransferCallback {
public:
    CountingWriteStream(DataStreamPtr inner, IByteCounter& counter);
    ~CountingWriteStream() override;

    // Runs the wrapped stream's transfer with this wrapper as its callback.
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;

private:
    // Read pieces pass uncounted.
    uint64_t OnDataTransfered(const uint8_t* data, uint64_t size) override;
    // Counts what the caller's callback supplied.
    uint64_t OnNewDataRequested(uint8_t* buffer, uint64_t size) override;
    // The caller's callback of the running transfer; a call outside one is a logic error.
    ITransferCallback& CurrentCallback() const;

    IByteCounter& m_counter;
    ITransferCallback* m_callback = nullptr;
};

// The same class under the name some callers use.
using ByteCountingWriteStream = CountingWriteStream;
