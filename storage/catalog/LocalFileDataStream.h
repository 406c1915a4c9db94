#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileHandle.h"
#include "storage/catalog/DataStream.h"

// The data stream over one local file, in one mode for its whole life: a
// reader hands the file's bytes to the callback, a writer stores what the
// callback supplies. The file opens at the first StartTransfer, Skip or
// Transfer (a writer creates or truncates it) and stays open until Close.
// Data moves in pieces of 262144 bytes through one reused buffer.
class LocalFileDataStream : public IDataStream {
public:
    enum Mode : int32_t { Read = 0, Write = 1 };
    static constexpr int64_t kPieceSize = 262144;
    static constexpr int64_t kLargestSkipStep = 2147483647;
    // A writer has the disk start on what it wrote each time this much gathered.
    static constexpr uint64_t kWriteBackBytes = 8 * 1024 * 1024;

    // `shownPath` is the file a failure names (empty: the leaf of `path`);
    // a writer into a temporary names the file it stands for.
    LocalFileDataStream(std::string path, Mode mode, std::string shownPath = std::string());
    ~LocalFileDataStream() override;
    LocalFileDataStream(const LocalFileDataStream&) = delete;
    LocalFileDataStream& operator=(const LocalFileDataStream&) = delete;

    void Abort() override {}
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;
    void StartTransfer() override;
    void EndTransfer() override {}
    void RollbackTransfer() override;
    bool Skip(int64_t count) override;
    void Close() override;
    void Stop() override { m_stop = true; }
    DataStreamState GetState() override { return m_state; }
    std::string GetName() override { return m_name; }
    uint64_t GetOccupiedSize() override;

    const std::string& GetPath() const { return m_path; }

private:
    void OpenIfClosed();
    // Fails the stream with the operation's name and the system's cause
    // when the step failed.
    void Check(const char* operation, const platform::SystemError& error);
    int64_t ReadLoop(ITransferCallback& callback, bool sizeLimited, int64_t sizeRest);
    int64_t WriteLoop(ITransferCallback& callback, bool sizeLimited, int64_t sizeRest);

    platform::FileHandle m_file;
    std::string m_path;
    std::string m_name;
    std::string m_shownPath;
    DataStreamState m_state = DataStreamState::Ready;
    Mode m_mode;
    std::vector<uint8_t> m_buffer;
    uint64_t m_savedPosition = 0;
    uint64_t m_notWrittenBack = 0;
    bool m_stop = false;
};
