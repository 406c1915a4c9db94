#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/catalog/DataStream.h"

// A copy of one file that a listing showed with a given size, from a
// source reader that drives into a target writer: the listing is believed
// only as far as the bytes bear it out.

// Failure texts (GeneralSynchronizationException, 223) naming the file.
[[noreturn]] void ThrowLongerThanListed(const std::string& name, uint64_t listedSize);
[[noreturn]] void ThrowShorterThanListed(const std::string& name, uint64_t received, uint64_t listedSize);

// Sees each byte of a listed copy as it passes; a failed pass of the copy
// is rolled back to where the pass began.
class IListedCopyObserver {
public:
    virtual void Take(const uint8_t* data, uint64_t size) = 0;
    virtual void MarkPass() = 0;
    virtual void RollbackPass() = 0;
    virtual ~IListedCopyObserver() = default;
};

// The target of a source-driven copy into a writer: gathers the pieces
// the source offers into large writes, refuses a byte past the listed size
// and shows every byte to the observer (may be null). The writer must take
// a file in several transfers of one pass, as local and memory writers do;
// a WebDAV writer sends a whole file per transfer and must not be given
// one. The writer's own
// transfer is started and rolled back with this stream's, but never ended
// here: the caller ends it once CheckWhole passed and the file is judged,
// so a writer that shows files only after a completed transfer never
// shows a short or refused one.
class ListedFileSink : public IDataStream {
public:
    static constexpr uint64_t kWriteBytes = 1024 * 1024;

    ListedFileSink(std::string name, uint64_t listedSize, DataStreamPtr writer, IListedCopyObserver* observer);

    // Fails (223) when fewer bytes than listed arrived.
    void CheckWhole() const;
    uint64_t Received() const { return m_received; }

    void Abort() override { m_writer->Abort(); }
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;
    void StartTransfer() override;
    // Writes what is gathered; the writer's transfer stays open.
    void EndTransfer() override { Flush(); }
    void RollbackTransfer() override;
    bool Skip(int64_t) override { return false; }
    void Close() override {}
    void Stop() override { m_writer->Stop(); }
    DataStreamState GetState() override { return DataStreamState::Ready; }
    std::string GetName() override { return m_name; }
    uint64_t GetOccupiedSize() override { return m_received; }

private:
    void Flush();

    std::string m_name;
    uint64_t m_listedSize;
    DataStreamPtr m_writer;
    IListedCopyObserver* m_observer;
    uint64_t m_received = 0;
    uint64_t m_mark = 0;
    std::vector<uint8_t> m_gathered;
};
