#include "core/util/FileReadStreams.h"

#include <algorithm>

#include "core/logging/AssertionHook.h"
#include "core/logging/FileItemExceptions.h"
#include "core/logging/LogRecord.h"
#include "core/logging/NetworkShares.h"
#include "core/util/OtherExceptions.h"
#include "core/util/TimeAndQuoting.h"
#include "core/util/Win32Helpers.h"
#include "platform/SystemError.h"

ContentReadStreamException::ContentReadStreamException(int32_t systemError)
    : Exception(GetSystemErrorDescription(systemError), 101), m_systemError(systemError) {}

std::string ContentReadStreamException::Description() const {
    return GetSystemErrorDescription(m_systemError);
}

FileReadStreamException::FileReadStreamException(int32_t systemError, std::string path)
    : ContentReadStreamException(systemError), m_path(std::move(path)) {}

void ThrowFileAccessError(int32_t systemError, const PathSource& path, uint64_t bytesDelivered,
                          uint64_t expectedSize) {
    if (systemError == platform::Win32Error::LockViolation && path.GetKind() != PathSourceKind::UncPath) {
        // The bytes read during the backup against the size the scan saw.
        throw NodeInUseException("File size during backup " + std::to_string(bytesDelivered) +
                                 " differs from size during scan " + std::to_string(expectedSize) +
                                 ". Please check if VSS is enabled and operational on the system");
    }
    if (systemError == platform::Win32Error::AccessDenied) {
        throw AccessDeniedException(GetSystemErrorDescription(systemError), path.GetExtendedPath(), "");
    }
    if (IsNetworkUnreachableError(systemError)) {
        throw SubtreeUnreachableException(GetSystemErrorDescription(systemError), path, 0);
    }
    throw FileReadStreamException(systemError, path.GetPath());
}

FileInformation::FileInformation(const platform::FileStatus& status) : m_status(status) {}

FileIdentity FileInformation::GetIdentity() const {
    FileIdentity identity;
    auto append = [&identity](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            identity.Identity += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    append(m_status.device, 4);
    append(m_status.inode, 8);
    identity.Links = m_status.links;
    return identity;
}

FileReadHooks FileReadHooks::System() {
    FileReadHooks hooks;
    hooks.read = [](int descriptor, void* buffer, uint32_t count, uint32_t& done, int32_t& error) {
        if (Win32Helpers::ReadFileChecked(descriptor, buffer, count, &done, nullptr)) {
            return true;
        }
        error = Win32Helpers::GetLastErrorCode();
        return false;
    };
    hooks.sleep = [](int64_t milliseconds) { SleepFor(milliseconds); };
    hooks.makeExporter = &CreateSystemRawFileExporter;
    return hooks;
}

FileReadStreamWin32::FileReadStreamWin32(FileItem item, uint64_t fileSize, int32_t attemptsLimit,
                                         int32_t pauseSeconds, FileReadHooks hooks)
    : m_item(std::move(item)),
      m_fileSize(fileSize),
      m_attemptsLimit(attemptsLimit),
      m_pauseSeconds(pauseSeconds),
      m_hooks(std::move(hooks)) {}

ReadResult FileReadStreamWin32::Read(void* buffer, uint64_t size) {
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
    uint32_t done = 0;
    for (int32_t attempt = 1;; ++attempt) {
        int32_t error = 0;
        if (m_hooks.read(m_item.GetHandle(), buffer, count, done, error)) {
            break;
        }
        LogRecordStart(LogLevel::Debug) << "[FileReadStreamWin32] " << "ReadFile error: " << error
                                        << " on attempt #" << attempt << " for file "
                                        << m_item.GetPath().GetPath();
        if (attempt >= m_attemptsLimit || error != platform::Win32Error::NoSystemResources) {
            ThrowFileAccessError(error, m_item.GetPath(), m_total, m_fileSize);
        }
        m_hooks.sleep(static_cast<int64_t>(m_pauseSeconds) * 1000);
    }
    m_total += done;
    return done > 0 ? ReadResult{done, ReadResult::Data} : ReadResult{0, ReadResult::End};
}

ReadResult FileReadStreamWin32::Skip(uint64_t size) {
    uint64_t position = 0;
    try {
        position = m_item.GetPosition();
        if (position >= m_fileSize) {
            return ReadResult{0, ReadResult::End};
        }
        const uint64_t target = std::min(position + size, m_fileSize);
        m_item.Seek(target);
        return ReadResult{target - position, ReadResult::Skipped};
    } catch (const Exception&) {
        throw FileReadStreamException(m_item.LastError(), m_item.GetPath().GetPath());
    }
}

LocalFileReadStream::LocalFileReadStream(const PathSource& path, int32_t attemptsLimit,
                                         int32_t pauseSeconds, FileReadHooks hooks) {
    FileItem item;
    std::unique_ptr<AccessDeniedException> denied;
    try {
        item.Open(path, FileItem::Mode::ReadFull);
    } catch (const SubtreeUnreachableException&) {
        throw;
    } catch (const AccessDeniedException& failure) {
        denied = std::make_unique<AccessDeniedException>(failure);
        item.Open(path, FileItem::Mode::ReadAttributes);
    } catch (const Exception&) {
        throw FileReadStreamException(item.LastError(), path.GetPath());
    }
    QUINDLE_ASSERT(item.IsOpened());
    QUINDLE_ASSERT(item.GetMode() & FileItem::Mode::ReadAttributes);
    try {
        m_information = std::make_unique<FileInformation>(item.GetStatus());
    } catch (const Exception&) {
        throw FileReadStreamException(item.LastError(), path.GetPath());
    }
    if (m_information->IsEncrypted()) {
        item.Close();
        m_reader = std::make_unique<EncryptedFileRawReader>(path, m_information->IsDirectory(), attemptsLimit,
                                                            pauseSeconds, hooks.makeExporter(), hooks.sleep);
        return;
    }
    if (denied) {
        throw *denied;
    }
    m_reader = std::make_unique<FileReadStreamWin32>(std::move(item), m_information->GetSize(), attemptsLimit,
                                                     pauseSeconds, std::move(hooks));
}

ReadResult LocalFileReadStream::Read(void* buffer, uint64_t size) { return m_reader->Read(buffer, size); }

ReadResult LocalFileReadStream::Skip(uint64_t size) { return m_reader->Skip(size); }
