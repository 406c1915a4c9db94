#include "core/util/PrivateRunFolder.h"

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "platform/PrivateFolders.h"
#include "platform/SystemError.h"

PrivateRunFolder::PrivateRunFolder(const std::string& parent, const std::string& prefix, const std::string& what)
    : m_what(what) {
    RemoveStaleRunFolders(parent, prefix, what);
    int error = 0;
    m_folder = platform::PrivateFolder::Create(parent, prefix, error);
    if (!m_folder) {
        ThrowException101(MessageStream() << "Unable to create the " << what << " in \"" << parent
                                          << "\": " << platform::ErrnoText(error));
    }
}

PrivateRunFolder::~PrivateRunFolder() {
    if (m_removed) return;
    const int error = m_folder->Remove();
    if (error != 0) {
        LogRecordStart(LogLevel::Warning) << "Unable to remove the " << m_what << " \"" << m_folder->Path()
                                          << "\": " << platform::ErrnoText(error);
    }
}

const std::string& PrivateRunFolder::Path() const { return m_folder->Path(); }

void PrivateRunFolder::Remove() {
    if (m_removed) return;
    m_removed = true;
    const int error = m_folder->Remove();
    if (error != 0) {
        FileSystemHelper::ThrowError(platform::SystemErrorFromErrno(error), m_folder->Path(), "",
                                     FileSystemHelper::Code::RemoveRecursively);
    }
}

size_t RemoveStaleRunFolders(const std::string& parent, const std::string& prefix, const std::string& what) {
    size_t removed = 0;
    for (const platform::StaleFolder& stale : platform::RemoveStalePrivateFolders(parent, prefix)) {
        if (stale.error != 0) {
            LogRecordStart(LogLevel::Warning) << "The " << what << " \"" << stale.path << "\" of an earlier run (process "
                                              << stale.processId << ") cannot be removed: " << platform::ErrnoText(stale.error);
            continue;
        }
        LogRecordStart(LogLevel::Log) << "Removed the " << what << " \"" << stale.path << "\" that an earlier run (process "
                                      << stale.processId << ") left behind";
        ++removed;
    }
    return removed;
}
