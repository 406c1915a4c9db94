#include "core/util/PathSource.h"

#include "platform/Files.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

PathSourceKind PathSourceKindOf(const std::string& path) {
    if (StartsWith(path, "\\\\?\\")) {
        return PathSourceKind::LongPath;
    }
    if (StartsWith(path, "\\??\\")) {
        return PathSourceKind::NtObjectPath;
    }
    if (StartsWith(path, "\\\\.\\")) {
        return PathSourceKind::DevicePath;
    }
    if (StartsWith(path, "\\\\")) {
        return PathSourceKind::UncPath;
    }
    return PathSourceKind::Win32Path;
}

PathSource::PathSource(std::string path) : m_path(std::move(path)), m_kind(PathSourceKindOf(m_path)) {}

const std::string& PathSource::GetExtendedPath() const {
    if (!m_extendedDone) {
        m_extendedPath = m_path;
        m_extendedDone = true;
    }
    return m_extendedPath;
}

const std::string& PathSource::GetVolumeRoot() const {
    if (!m_rootDone) {
        m_rootDone = true;
        // A path that does not exist (yet) lies on the volume of its
        // nearest existing folder.
        std::string probe = GetExtendedPath();
        if (!probe.empty() && probe.find('/') == std::string::npos) {
            probe = "./" + probe;
        }
        while (!probe.empty()) {
            std::string type;
            std::string mountPoint;
            if (!platform::GetVolumeOf(probe, type, mountPoint).Failed()) {
                m_volumeRoot = mountPoint;
                break;
            }
            const size_t slash = probe.find_last_of('/');
            if (slash == std::string::npos || probe == "/") {
                break;
            }
            probe = slash == 0 ? std::string("/") : probe.substr(0, slash);
        }
    }
    return m_volumeRoot;
}
