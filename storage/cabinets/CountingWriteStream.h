#pragma once

#include <cstdint>
#include <memory>

#include "storage/catalog/DataStream.h"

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
class CountingWriteStream : public IDataStream, private ITransferCallback {
public:
    CountingWriteStream(DataStreamPtr inner, IByteCounter& counter);
    ~CountingWriteStream() override;

    void Abort() override { m_inner->Abort(); }
    // Runs the wrapped stream's transfer with this wrapper as its callback.
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;
    void StartTransfer() override { m_inner->StartTransfer(); }
    void EndTransfer() override { m_inner->EndTransfer(); }
    void RollbackTransfer() override { m_inner->RollbackTransfer(); }
    bool Skip(int64_t count) override { return m_inner->Skip(count); }
    void Close() override { m_inner->Close(); }
    void Stop() override { m_inner->Stop(); }
    DataStreamState GetState() override { return m_inner->GetState(); }
    std::string GetName() override { return m_inner->GetName(); }
    uint64_t GetOccupiedSize() override { return m_inner->GetOccupiedSize(); }

private:
    // Read pieces pass uncounted.
    uint64_t OnDataTransfered(const uint8_t* data, uint64_t size) override;
    // Counts what the caller's callback supplied.
    uint64_t OnNewDataRequested(uint8_t* buffer, uint64_t size) override;
    // The caller's callback of the running transfer; a call outside one is a logic error.
    ITransferCallback& CurrentCallback() const;

    DataStreamPtr m_inner;
    IByteCounter& m_counter;
    ITransferCallback* m_callback = nullptr;
};

// The same class under the name some callers use.
using ByteCountingWriteStream = CountingWriteStream;
