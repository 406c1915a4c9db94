/*
 * Writes a table's index file anew. WriteIndex picks the tags to be sorted from the data file and
 * retries WriteIndexOnce; each retry adds one tag whose tree turned out damaged while it was being
 * copied. WriteIndexOnce reads every record once and feeds each scanned tag's keys to that tag's
 * own EntrySorter. It then hands CompoundIndexFile::Write one entry source per tag, in m_tags
 * order: sorted keys for scanned tags, a checked walk of the old tree for the others. Once the
 * file is written, every old tree and the page cache are dropped, and each tag gets a tree over
 * the new file at the offset Write returned.
 */
#include "codebase/engine/Table.h"

#include <algorithm>

#include "codebase/engine/CompoundIndexFile.h"
#include "codebase/engine/EngineError.h"
#include "platform/KnownFolders.h"

// Writing a table's index file whole: the rebuilt tags' keys are sorted
// from the data file, the others copied from their trees.

namespace xbase {

// A tree met damaged while its entries were copied to a new index file.
struct TableTreeDamage {
    // The tag to add to the scan on the next attempt.
    Tag* tag;
    std::string detail;
};

// Returns a maker of scratch files for the sorters and for CompoundIndexFile::Write.
ScratchMaker Table::Scratch() {
    // Read-only opens may not write in the table's folder: theirs go to the
    // temporary folder, which other users write into too, as files without
    // a name there.
    if (m_mode != OpenMode::ReadWrite) {
        const std::string folder = platform::TemporaryPathFromEnvironment();
        return [this, folder] { return m_fileSystem.CreateUnnamed(folder); };
    }
    // Removed at once: the open file stays usable and leaves nothing behind.
    const std::string path = m_files.index + ".sort";
    return [this, path] {
        std::unique_ptr<IFile> file = m_fileSystem.Create(path);
        m_fileSystem.Remove(path);
        return file;
    };
}

// Besides the tags asked for, tags without a tree and the tag being created are always scanned,
// each only once.
void Table::WriteIndex(const std::vector<Tag*>& fromData, Tag* created) {
    std::vector<Tag*> scan(fromData);
    for (auto& tag : m_tags) {
        if ((tag->Tree() == nullptr || tag.get() == created) && std::find(scan.begin(), scan.end(), tag.get()) == scan.end()) {
            scan.push_back(tag.get());
        }
    }
    // The whole write repeats with the damaged tag added to the scan; the attempt count ends the
    // loop with IndexCorrupt should damage keep being met.
    for (size_t attempt = 0;; ++attempt) {
        try {
            WriteIndexOnce(scan, created);
            return;
        } catch (const TableTreeDamage& damage) {
            if (attempt > m_tags.size()) {
                Fail(ErrorCode::IndexCorrupt, m_files.index + ": " + damage.detail);
            }
            Note("tag " + damage.tag->StoredName() + " rebuilt (" + damage.detail + ")");
            scan.push_back(damage.tag);
        }
    }
}

void Table::WriteIndexOnce(const std::vector<Tag*>& scan, Tag* created) {
    const bool writable = m_mode == OpenMode::ReadWrite;
    const ScratchMaker scratch = Scratch();
    // The tags rebuilt from the data file: keys sorted within the budget.
    std::vector<std::unique_ptr<EntrySorter>> sorters;
    // The budget is split evenly between the scanned tags, e.g. a budget of 1048576 bytes and 4
    // tags gives each sorter 262144; max(…, 1) keeps the division valid when nothing is scanned.
    const size_t share = m_cacheBudget / std::max<size_t>(scan.size(), 1);
    for (Tag* tag : scan) {
        sorters.push_back(std::make_unique<EntrySorter>(tag->KeyLength(), share, scratch));
    }
    // One pass over the data file serves all scanned tags; a record for which KeyOf returns false
    // gets no entry in that tag.
    if (!scan.empty()) {
        std::vector<uint8_t> record(m_data->RecordLength());
        std::string key;
        const uint32_t count = m_data->RecordCount();
        for (uint32_t recno = 1; recno <= count; ++recno) {
            m_data->ReadRecord(recno, record.data());
            for (size_t i = 0; i < scan.size(); ++i) {
                if (scan[i]->KeyOf(record.data(), recno, key)) {
                    sorters[i]->Add(key, recno);
                }
            }
        }
        // Every sorter is finished before Write starts calling Next on it.
        for (auto& sorter : sorters) {
            sorter->Finish();
        }
    }
    // Entries each scanned tag left out for repeating a key, reported only after the write
    // succeeds.
    std::vector<size_t> dropped(scan.size(), 0);
    std::vector<CompoundIndexFile::TagSource> sources;
    for (auto& owned : m_tags) {
        Tag* tag = owned.get();
        const auto scanned = std::find(scan.begin(), scan.end(), tag);
        if (scanned != scan.end()) {
            const size_t i = static_cast<size_t>(scanned - scan.begin());
            EntrySorter* sorter = sorters[i].get();
            // A unique tag keeps the first record of each key.
            auto previous = std::make_shared<std::string>();
            auto previousRecno = std::make_shared<uint32_t>(0);
            auto first = std::make_shared<bool>(true);
            sources.push_back({tag, [tag, created, sorter, previous, previousRecno, first, &dropped, i](std::string& key,
                                                                                                     uint32_t& recno) {
                                   while (sorter->Next(key, recno)) {
                                       // Only the last key kept is compared, which relies on the
                                       // sorter yielding equal keys one after another.
                                       if (tag->Definition().unique && !*first && key == *previous) {
                                           // Creating a unique tag over records that repeat a key
                                           // fails the whole write; a tag being rebuilt drops the
                                           // later record and counts it instead.
                                           if (tag == created) {
                                               Fail(ErrorCode::DuplicateKey,
                                                    "records " + std::to_string(*previousRecno) + " and " +
                                                        std::to_string(recno) + " repeat a key of the unique tag " +
                                                        tag->Definition().name + " (" + tag->Definition().expression +
                                                        ")");
                                           }
                                           ++dropped[i];
                                           continue;
                                       }
                                       *previous = key;
                                       *previousRecno = recno;
                                       *first = false;
                                       return true;
                                   }
                                   return false;
                               }});
            continue;
        }
        // The others are copied from their trees, checking the order.
        auto position = std::make_shared<TagTree::Position>();
        auto started = std::make_shared<bool>(false);
        auto previous = std::make_shared<IndexEntry>();
        // A tree copy fails as damage rather than writing a misordered tag.
        sources.push_back({tag, [tag, position, started, previous](std::string& key, uint32_t& recno) {
                               try {
                                   TagTree& tree = *tag->Tree();
                                   // The first call starts at the tree's first entry and later
                                   // calls step on; once past the end every call returns false.
                                   if (!*started) {
                                       *position = tree.First();
                                       *started = true;
                                   } else if (position->Valid()) {
                                       tree.Next(*position);
                                   }
                                   if (!position->Valid()) {
                                       return false;
                                   }
                                   key.assign(tree.KeyAt(*position));
                                   recno = tree.RecnoAt(*position);
                               } catch (const EngineError& e) {
                                   if (e.Error() != ErrorCode::IndexCorrupt) {
                                       throw;
                                   }
                                   throw TableTreeDamage{tag, e.what()};
                               }
                               // previous->recno is 0 only before the first entry, as record
                               // numbers start at 1; each entry must compare strictly greater than
                               // the last, so an equal entry counts as damage too.
                               if (previous->recno != 0 && CompareEntry(key, recno, previous->key, previous->recno) <= 0) {
                                   throw TableTreeDamage{tag, "keys out of order"};
                               }
                               previous->key = key;
                               previous->recno = recno;
                               return true;
                           }});
    }
    std::vector<uint32_t> offsets;
    std::unique_ptr<IFile> file;
    IndexFileState state;
    // Data and memo reach the disk before an index carrying the data file's digest can replace the
    // old one.
    if (writable) {
        if (m_memo) {
            m_memo->Sync();
        }
        m_data->Sync();
        // Written beside the index, synced, then renamed over it; on any failure the temporary
        // file is removed and the old index is left in place.
        const std::string temporary = m_files.index + ".new";
        file = m_fileSystem.Create(temporary);
        try {
            state = CompoundIndexFile::Write(*file, sources, m_data->Digest(), offsets, scratch, m_cacheBudget);
            file->Sync();
            m_fileSystem.Rename(temporary, m_files.index);
            file->SetPath(m_files.index);
            m_fileSystem.SyncFolderOf(m_files.index);
        } catch (...) {
            try {
                m_fileSystem.Remove(temporary);
            } catch (...) {
            }
            throw;
        }
        // The finished file gets the open-for-writing mark while this writable open holds it.
        state.dirty = true;
        CompoundIndexFile::WriteState(*file, state);
    } else {
        // Kept outside the table's folder for this open only.
        file = scratch();
        file->SetPath(m_files.index + " (rebuilt for this open)");
        state = CompoundIndexFile::Write(*file, sources, m_data->Digest(), offsets, scratch, m_cacheBudget);
    }
    for (size_t i = 0; i < scan.size(); ++i) {
        if (dropped[i] != 0) {
            Note("unique tag " + scan[i]->Definition().name + " left out " + std::to_string(dropped[i]) +
                 " records with a repeated key");
        }
    }
    sources.clear();
    // Trees are dropped before the cache they read through, and the cache before the file it reads
    // is replaced.
    for (auto& tag : m_tags) {
        tag->SetTree(nullptr);
    }
    m_cache.reset();
    m_indexFile = std::move(file);
    m_indexState = state;
    m_cache = std::make_unique<PageCache>(*m_indexFile, m_cacheBudget, state.undoOffset);
    // offsets[i] belongs to m_tags[i], since the sources were pushed in m_tags order.
    for (size_t i = 0; i < m_tags.size(); ++i) {
        Tag& tag = *m_tags[i];
        tag.SetTree(std::make_unique<TagTree>(*m_cache, offsets[i], tag.KeyLength(), tag.PadByte()));
    }
    m_indexChanged = false;
    m_dataChanged = false;
}

}  // namespace xbase
