#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/util/ContentStreams.h"
#include "core/util/PathSource.h"

// The raw export of a file encrypted by the file system: pushes the raw
// form chunk by chunk into a callback, which answers 0 to go on or an error
// to stop the export.
class IRawFileExporter {
public:
    using Callback = std::function<int32_t(const uint8_t* data, uint32_t length)>;

    virtual ~IRawFileExporter() = default;
    // 0, or the system error of the open.
    virtual int32_t Open(const PathSource& path, bool directory) = 0;
    // Runs the whole export; the result of the last callback that stopped
    // it, or 0 when everything was handed over.
    virtual int32_t Export(const Callback& callback) = 0;
    virtual void Close() = 0;
};

// The exporter of this platform: no file system here encrypts single
// files, so every open reports that the file is not encrypted.
std::unique_ptr<IRawFileExporter> CreateSystemRawFileExporter();

// Turns the push-style export, which runs on a worker thread, into
// pull-style reads: each read hands the worker its buffer and waits until
// the worker filled it or the export ended. Data goes straight into the
// caller's buffer; a skip copies nothing.
class EncryptedFileRawReader : public ISkippableContentReadStream {
public:
    enum class State : int32_t { Idle = 0, Read = 1, Stopping = 2, Stopped = 3 };

    EncryptedFileRawReader(const PathSource& path, bool directory, int32_t attemptsLimit,
                           int32_t pauseSeconds, std::unique_ptr<IRawFileExporter> exporter,
                           std::function<void(int64_t)> sleep);
    ~EncryptedFileRawReader() override;
    EncryptedFileRawReader(const EncryptedFileRawReader&) = delete;
    EncryptedFileRawReader& operator=(const EncryptedFileRawReader&) = delete;

    ReadResult Read(void* buffer, uint64_t size) override;
    ReadResult Skip(uint64_t size) override;

private:
    ReadResult Demand(uint8_t* destination, uint64_t size);
    int32_t HandOver(const uint8_t* data, uint32_t length);
    void Work();

    PathSource m_path;
    std::unique_ptr<IRawFileExporter> m_exporter;
    bool m_opened = false;
    uint64_t m_total = 0;
    uint64_t m_filledSize = 0;
    uint64_t m_demandedSize = 0;
    uint8_t* m_destination = nullptr;
    State m_state = State::Stopped;
    int32_t m_workerResult = 0;
    bool m_workerStarted = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_worker;
};
