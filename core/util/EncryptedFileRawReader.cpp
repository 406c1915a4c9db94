#include "core/util/EncryptedFileRawReader.h"

#include <algorithm>
#include <cstring>

#include "core/logging/AssertionHook.h"
#include "core/util/FileReadStreams.h"
#include "platform/SystemError.h"

namespace {

class NotEncryptedExporter : public IRawFileExporter {
public:
    int32_t Open(const PathSource&, bool) override { return platform::Win32Error::FileNotEncrypted; }
    int32_t Export(const Callback&) override { return platform::Win32Error::FileNotEncrypted; }
    void Close() override {}
};

}  // namespace

std::unique_ptr<IRawFileExporter> CreateSystemRawFileExporter() {
    return std::make_unique<NotEncryptedExporter>();
}

EncryptedFileRawReader::EncryptedFileRawReader(const PathSource& path, bool directory,
                                               int32_t attemptsLimit, int32_t pauseSeconds,
                                               std::unique_ptr<IRawFileExporter> exporter,
                                               std::function<void(int64_t)> sleep)
    : m_path(path), m_exporter(std::move(exporter)) {
    for (int32_t attempt = 1;; ++attempt) {
        const int32_t error = m_exporter->Open(m_path, directory);
        if (error == 0) {
            break;
        }
        const bool retryable = error == platform::Win32Error::NoSystemResources ||
                               error == platform::Win32Error::SharingViolation;
        if (attempt >= attemptsLimit || !retryable) {
            ThrowFileAccessError(error, m_path, 0, 0);
        }
        sleep(static_cast<int64_t>(pauseSeconds) * 1000);
    }
    m_opened = true;
    std::unique_lock<std::mutex> lock(m_mutex);
    QUINDLE_ASSERT(m_state == State::Stopped);
    try {
        m_worker = std::thread([this] { Work(); });
    } catch (const std::system_error& failure) {
        lock.unlock();
        m_exporter->Close();
        m_opened = false;
        ThrowFileAccessError(platform::SystemErrorFromErrno(failure.code().value()).code, m_path, 0, 0);
    }
    m_changed.wait(lock, [this] { return m_workerStarted; });
}

void EncryptedFileRawReader::Work() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = State::Idle;
        m_workerStarted = true;
    }
    m_changed.notify_all();
    const int32_t result =
        m_exporter->Export([this](const uint8_t* data, uint32_t length) { return HandOver(data, length); });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workerResult = result;
        m_state = State::Stopped;
    }
    m_changed.notify_all();
}

int32_t EncryptedFileRawReader::HandOver(const uint8_t* data, uint32_t length) {
    uint32_t offset = 0;
    while (offset < length) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_state != State::Idle; });
        if (m_state == State::Stopping) {
            return platform::Win32Error::OperationAborted;
        }
        if (!QUINDLE_ASSERT(m_demandedSize > m_filledSize)) {
            return platform::Win32Error::InvalidState;
        }
        const uint64_t count = std::min<uint64_t>(length - offset, m_demandedSize - m_filledSize);
        if (m_destination != nullptr) {
            std::memcpy(m_destination + m_filledSize, data + offset, count);
        }
        m_filledSize += count;
        offset += static_cast<uint32_t>(count);
        if (m_filledSize == m_demandedSize) {
            m_state = State::Idle;
            lock.unlock();
            m_changed.notify_all();
        }
    }
    return 0;
}

ReadResult EncryptedFileRawReader::Demand(uint8_t* destination, uint64_t size) {
    if (size == 0) {
        return ReadResult{0, ReadResult::End};
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    QUINDLE_ASSERT(m_state != State::Read);
    if (m_state == State::Idle) {
        m_demandedSize = size;
        m_destination = destination;
        m_state = State::Read;
    }
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !(m_state == State::Read && m_workerResult == 0); });
    const uint64_t filled = m_filledSize;
    m_total += filled;
    m_filledSize = 0;
    m_demandedSize = 0;
    m_destination = nullptr;
    if (m_workerResult != 0) {
        const int32_t result = m_workerResult;
        const uint64_t total = m_total;
        lock.unlock();
        ThrowFileAccessError(result, m_path, total, size);
    }
    return filled > 0 ? ReadResult{filled, ReadResult::Data} : ReadResult{0, ReadResult::End};
}

ReadResult EncryptedFileRawReader::Read(void* buffer, uint64_t size) {
    return Demand(static_cast<uint8_t*>(buffer), size);
}

ReadResult EncryptedFileRawReader::Skip(uint64_t size) {
    ReadResult result;
    while (size > 0) {
        const ReadResult read = Demand(nullptr, size);
        result.Size += read.Size;
        result.Type = read.Type;
        if (read.Type == ReadResult::End || read.Size < size) {
            break;
        }
        size -= read.Size;
    }
    return result;
}

EncryptedFileRawReader::~EncryptedFileRawReader() {
    try {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            QUINDLE_ASSERT(m_demandedSize == 0);
            QUINDLE_ASSERT(m_filledSize == 0);
            if (m_state != State::Stopped) {
                m_state = State::Stopping;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_state == State::Stopped; });
                m_total = 0;
                m_workerResult = 0;
            }
        }
        if (m_worker.joinable()) {
            m_worker.join();
        }
        if (m_opened) {
            m_exporter->Close();
        }
    } catch (...) {
        QUINDLE_ASSERT(false);
    }
}
