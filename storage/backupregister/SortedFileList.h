#pragma once

#include <cstddef>
#include <vector>

#include "core/util/Win32Helpers.h"

// A listing of the remote register folder in the order of FileInfoLess,
// made once per synchronization run. Each name is parsed once while
// sorting, so a large listing costs no more than its sort.
class SortedFileList {
public:
    explicit SortedFileList(std::vector<FileInfo> entries);

    size_t Size() const { return m_sortedReferences.size(); }
    const FileInfo& At(size_t index) const { return *m_sortedReferences[index]; }

private:
    std::vector<FileInfo> m_entries;
    std::vector<const FileInfo*> m_sortedReferences;
};

// A forward cursor over a sorted list that passes over folders.
class SortedFileListCursor {
public:
    explicit SortedFileListCursor(const SortedFileList& list) : m_list(list) {}

    // The first call stays on the first entry; false at the end.
    bool MoveNext();
    const FileInfo& Current() const;

private:
    const SortedFileList& m_list;
    size_t m_currentFile = 0;
    bool m_started = false;
};
