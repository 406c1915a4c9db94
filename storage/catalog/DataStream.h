#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/logging/AbortRegistry.h"

// The state a data stream reports.
enum class DataStreamState : int32_t {
    Ready = 0,      // the stream can transfer
    EndOfData = 1,  // a reading transfer reached the end of the data
    Failed = 2,     // an operation failed and was thrown to the caller
};

// A byte count that may be absent: an absent count means "until the data ends".
class OptionalByteCount {
public:
    OptionalByteCount() = default;
    OptionalByteCount(int64_t count) : m_count(count), m_present(true) {}

    bool IsSet() const { return m_present; }
    int64_t GetValue(int64_t fallback) const { return m_present ? m_count : fallback; }

private:
    int64_t m_count = 0;
    bool m_present = false;
};

// Where a transfer hands its data to, or takes it from. Neither operation
// returns more than the size it is offered.
class ITransferCallback {
public:
    // A reading stream offers a piece; returns the bytes taken (0 ends the transfer).
    virtual uint64_t OnDataTransfered(const uint8_t* data, uint64_t size) = 0;
    // A writing stream asks for a piece; returns the bytes written into the
    // buffer, 0 meaning no more data.
    virtual uint64_t OnNewDataRequested(uint8_t* buffer, uint64_t size) = 0;
    virtual ~ITransferCallback() = default;
};

// The contents of one catalog file, moved in pieces to or from a callback.
// A stream is used by one thread at a time; Abort may come from another
// where an implementation says so. It is an IAbortable, so abort registries
// hold it directly.
class IDataStream : public IAbortable {
public:
    // Ends the stream's outside activity at once; local streams do nothing.
    void Abort() override = 0;
    // Moves data between the stream and the callback: with a count exactly
    // that many bytes unless the data ends first; without, a reader goes to
    // the end and a writer until the callback supplies 0 bytes. Returns the
    // bytes moved by this call.
    virtual int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) = 0;
    // Marks the position to which RollbackTransfer returns.
    virtual void StartTransfer() = 0;
    virtual void EndTransfer() = 0;
    virtual void RollbackTransfer() = 0;
    virtual bool Skip(int64_t count) = 0;
    // Releases the storage; a crash-proof writer makes a completed file visible here.
    virtual void Close() = 0;
    // Asks a running Transfer to return after the piece in hand.
    virtual void Stop() = 0;
    virtual DataStreamState GetState() = 0;
    // The file's name (its last path element).
    virtual std::string GetName() = 0;
    // Bytes the stream's file occupies in its storage.
    virtual uint64_t GetOccupiedSize() = 0;
};

using DataStreamPtr = std::shared_ptr<IDataStream>;
