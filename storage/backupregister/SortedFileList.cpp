/*
 * Orders a listing of remote files the way FileInfoLess does, but splits and parses each name once
 * instead of once per comparison. The list owns the entries and keeps pointers to them in sorted
 * order. The cursor walks that order, skipping directories.
 */
#include "storage/backupregister/SortedFileList.h"

#include <algorithm>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "storage/backupregister/SliceFormat.h"

namespace {

// The parts of a name that FileInfoLess compares, computed once.
struct SortedFileKey {
    const FileInfo* info = nullptr;
    size_t lead = 0;
    bool parsed = false;
    SliceHash hash;
};

SortedFileKey MakeSortedFileKey(const FileInfo& info) {
    SortedFileKey key;
    key.info = &info;
    // k is the length of a slice hash's text form; for a 40-character name, lead is 7 and the last
    // 33 characters are parsed as the hash.
    const size_t k = SliceHash::EmptyLength();
    const std::string& name = info.Name;
    // A name of k characters or fewer has no hash part: its whole text is the lead and it stays
    // unparsed.
    key.lead = name.size() > k ? name.size() - k : name.size();
    key.parsed = name.size() > k && ParseSliceHash(0, name.substr(name.size() - k), key.hash);
    return key;
}

// FileInfoLess on the cached keys.
bool SortedFileKeyLess(const SortedFileKey& a, const SortedFileKey& b) {
    const std::string& x = a.info->Name;
    const std::string& y = b.info->Name;
    if (x.size() != y.size()) return x.size() < y.size();
    const int leading = x.compare(0, a.lead, y, 0, b.lead);
    if (leading != 0) return leading < 0;
    // For names of equal length and lead, parsed names come before unparsed ones, which are
    // ordered by plain text.
    if (a.parsed != b.parsed) return a.parsed;
    if (!a.parsed) return x < y;
    if (a.hash.first != b.hash.first) return a.hash.first < b.hash.first;
    // Equal ends, including two headers, fall back to modification time, newest first.
    if (a.hash.end == b.hash.end) return a.info->GetModificationTime() > b.info->GetModificationTime();
    // A header, with end 0, sorts before any data slice that has the same first value.
    if (a.hash.end == 0 || b.hash.end == 0) return a.hash.end == 0;
    return a.hash.end > b.hash.end;
}

}  // namespace

// The keys point into m_entries after it has been moved in, so the sorted pointers refer to the
// list's own vector.
SortedFileList::SortedFileList(std::vector<FileInfo> entries) : m_entries(std::move(entries)) {
    std::vector<SortedFileKey> keys;
    keys.reserve(m_entries.size());
    for (const FileInfo& entry : m_entries) keys.push_back(MakeSortedFileKey(entry));
    std::sort(keys.begin(), keys.end(), SortedFileKeyLess);
    m_sortedReferences.reserve(keys.size());
    for (const SortedFileKey& key : keys) m_sortedReferences.push_back(key.info);
}

bool SortedFileListCursor::MoveNext() {
    // The first call stays on the starting index, and later calls step past the current entry
    // without going beyond Size.
    if (m_started && m_currentFile < m_list.Size()) ++m_currentFile;
    m_started = true;
    while (m_currentFile < m_list.Size() && m_list.At(m_currentFile).IsDirectory) ++m_currentFile;
    return m_currentFile < m_list.Size();
}

const FileInfo& SortedFileListCursor::Current() const {
    // Reached when the cursor is past the last entry, for example after MoveNext has returned
    // false.
    if (!QUINDLE_ASSERT(m_currentFile < m_list.Size())) {
        throw SpecificException<106>("m_currentFile != m_sortedReferences.end()");
    }
    return m_list.At(m_currentFile);
}
