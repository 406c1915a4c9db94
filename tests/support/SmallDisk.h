#pragma once

#include <string>

#include "tests/support/TempFolder.h"

namespace testsupport {

// A tmpfs of a given size mounted on a fresh temporary folder, to run a
// disk full; unmounted at the end. Mounting needs root: where it cannot
// mount, Mounted() is false and the case skips.
class SmallDisk {
public:
    // `size` as mount's "size=" takes it ("1m").
    explicit SmallDisk(const std::string& size);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    std::string Folder() const { return m_mount.Path().string(); }
    // Takes what is left of the disk (a file "filler").
    void Fill() const;
    // Gives the disk back.
    void Unfill() const;

private:
    TempFolder m_mount;
    bool m_mounted = false;
};

}  // namespace testsupport
