#pragma once

#include <mutex>

#include "base/Exception.h"
#include "storage/catalog/DataStream.h"

// A guarded operation on an aborted stream (code 106).
class AbortedStreamException : public Exception {
public:
    explicit AbortedStreamException(const std::string& operation)
        : Exception("Unable to perform \"" + operation + "\" operation on aborted stream", 106) {}
};

// A data stream that another thread can abort: every operation holds the
// stream's mutex for its whole length, and after Abort the moving
// operations throw AbortedStreamException.
class AbortableDataStream : public IDataStream {
public:
    explicit AbortableDataStream(DataStreamPtr inner) : m_inner(std::move(inner)) {}

    void Abort() override;
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;
    void StartTransfer() override;
    void EndTransfer() override;
    void RollbackTransfer() override;
    bool Skip(int64_t count) override;
    void Close() override;
    void Stop() override;
    DataStreamState GetState() override;
    std::string GetName() override;
    uint64_t GetOccupiedSize() override;

private:
    // Throws when aborted; the caller holds the mutex.
    void Guard(const char* operation) const;

    std::recursive_mutex m_mutex;
    bool m_aborted = false;
    DataStreamPtr m_inner;
};
