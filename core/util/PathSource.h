#pragma once

#include <cstdint>
#include <string>

// The namespace prefix a path text begins with.
enum class PathSourceKind : int32_t {
    Win32Path = 0,     // anything else: an ordinary absolute or relative path
    UncPath = 1,       // two backslashes
    LongPath = 2,      // "\\?\"
    NtObjectPath = 3,  // "\??\"
    DevicePath = 4,    // "\\.\"
};

// A path text with its kind, the form that system calls take and the root
// of the volume that holds it (both worked out on first request). On this
// platform every path is already in the form system calls take, so the
// extended path is the text itself; the volume root is the mount point.
// One object is used by one thread at a time.
class PathSource {
public:
    PathSource() = default;
    explicit PathSource(std::string path);

    const std::string& GetPath() const { return m_path; }
    PathSourceKind GetKind() const { return m_kind; }
    const std::string& GetExtendedPath() const;
    const char* GetExtendedPathData() const { return GetExtendedPath().c_str(); }
    const std::string& GetVolumeRoot() const;

private:
    std::string m_path;
    PathSourceKind m_kind = PathSourceKind::Win32Path;
    mutable bool m_extendedDone = false;
    mutable std::string m_extendedPath;
    mutable bool m_rootDone = false;
    mutable std::string m_volumeRoot;
};

PathSourceKind PathSourceKindOf(const std::string& path);
