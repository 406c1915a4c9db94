#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/catalog/DataStream.h"

// The bytes of one file fetched to be read again (checked, then handed on):
// in memory while they fit kMemoryBytes, beyond that in a temporary file of
// the spool folder that has no name (or loses it at once), so it is gone
// with the spool, however the process ends. Memory stays bounded whatever
// the file's size. At most `limit` bytes are taken: one more fails the
// write.
class DownloadSpool {
public:
    static constexpr uint64_t kMemoryBytes = 8 * 1024 * 1024;
    static constexpr uint64_t kNoLimit = UINT64_MAX;

    // `expected`: the size the file should have (kNoLimit when unknown); a
    // file larger than kMemoryBytes goes to disk from its first byte.
    DownloadSpool(std::string folder, std::string name, uint64_t limit, uint64_t expected);
    ~DownloadSpool();
    DownloadSpool(const DownloadSpool&) = delete;
    DownloadSpool& operator=(const DownloadSpool&) = delete;

    // Throws GeneralSynchronizationException (223) past the limit, naming
    // the file, and Exception 101 naming the spool folder when the disk refuses.
    void Append(const uint8_t* data, uint64_t size);
    // Drops the bytes from `size` on (a failed attempt's).
    void Truncate(uint64_t size);
    uint64_t Size() const { return m_size; }
    // Up to `size` bytes from `offset`; fewer only at the end.
    uint64_t Read(uint64_t offset, uint8_t* buffer, uint64_t size) const;
    const std::string& Name() const { return m_name; }

private:
    void MoveToDisk();
    [[noreturn]] void FailOnDisk(const char* what) const;

    std::string m_folder;
    std::string m_name;
    uint64_t m_limit;
    uint64_t m_size = 0;
    std::vector<uint8_t> m_memory;
    int m_file = -1;
};

// Writes what the callback supplies into a spool; a rolled-back transfer
// drops its bytes again.
class DownloadSpoolWriter : public IDataStream {
public:
    explicit DownloadSpoolWriter(std::shared_ptr<DownloadSpool> spool);

    void Abort() override {}
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;
    void StartTransfer() override { m_mark = m_spool->Size(); }
    void EndTransfer() override {}
    void RollbackTransfer() override { m_spool->Truncate(m_mark); }
    bool Skip(int64_t) override { return false; }
    void Close() override {}
    void Stop() override {}
    DataStreamState GetState() override { return DataStreamState::Ready; }
    std::string GetName() override { return m_spool->Name(); }
    uint64_t GetOccupiedSize() override { return m_spool->Size(); }

private:
    std::shared_ptr<DownloadSpool> m_spool;
    uint64_t m_mark = 0;
    std::vector<uint8_t> m_buffer;
};

// Reads a spool from its first byte; the spool lives as long as its readers.
class DownloadSpoolReader : public IDataStream {
public:
    explicit DownloadSpoolReader(std::shared_ptr<const DownloadSpool> spool);

    void Abort() override {}
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;
    void StartTransfer() override { m_mark = m_position; }
    void EndTransfer() override {}
    void RollbackTransfer() override { m_position = m_mark; }
    bool Skip(int64_t count) override;
    void Close() override {}
    void Stop() override {}
    DataStreamState GetState() override;
    std::string GetName() override { return m_spool->Name(); }
    uint64_t GetOccupiedSize() override { return m_spool->Size(); }

private:
    std::shared_ptr<const DownloadSpool> m_spool;
    uint64_t m_position = 0;
    uint64_t m_mark = 0;
    std::vector<uint8_t> m_buffer;
};
