/*
 * Opens a table's index file. LoadIndex reads the file's state, lets RecoverUndo restore a record
 * a crash left half-written, and builds a Tag for each stored definition. Unless the index is
 * ours, not marked open, matches the data file's digest and passes its content check, every tag is
 * rebuilt from the data file. Otherwise each tag gets a tree over a page cache at its stored
 * header offset; a tag whose header fails the checks is rebuilt alone. A writable open then sets
 * the open-for-writing mark.
 */
#include "codebase/engine/Table.h"

#include <optional>

#include "codebase/engine/CompoundIndexFile.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/UndoSlot.h"

// Opening a table's index file: its tag directory, the recovery of a
// half-written record and the choice of tags to rebuild.

namespace xbase {

void Table::LoadIndex() {
    const bool writable = m_mode == OpenMode::ReadWrite;
    // With no index file the table opens without tags and m_indexChanged set.
    std::unique_ptr<IFile> file = m_fileSystem.Open(m_files.index, writable);
    if (!file) {
        Note("index file missing");
        m_indexChanged = true;
        return;
    }
    IndexFileState state = CompoundIndexFile::ReadState(*file);
    // The undo slot is looked at only in an index of ours that is marked open and has one.
    if (state.ours && state.dirty && state.undoOffset != 0) {
        RecoverUndo(*file, state);
    }
    std::vector<StoredTagDefinition> definitions;
    try {
        definitions = CompoundIndexFile::ReadDefinitions(*file, state);
    } catch (const EngineError& e) {
        Note(std::string("index unreadable, its tags are dropped (") + e.what() + ")");
        m_indexChanged = true;
        return;
    }
    // stored gets an entry only for a tag MakeTag accepted, so stored[i] describes m_tags[i]
    // below.
    std::vector<const StoredTagDefinition*> stored;
    for (const StoredTagDefinition& definition : definitions) {
        try {
            m_tags.push_back(MakeTag(definition.definition, definition.storedName));
            stored.push_back(&definition);
        } catch (const EngineError& e) {
            Note("tag " + definition.storedName + " dropped (" + e.what() + ")");
            m_indexChanged = true;
        }
    }
    std::vector<Tag*> rebuild;
    // undoOffset also marks the end of the content: 0 leaves nothing to trust.
    const bool current = state.ours && !state.dirty && state.digest.SameContent(m_data->Digest()) && state.undoOffset != 0;
    // Small files are checked whole; larger ones page by page as they are
    // read, so that an open costs the same at any size.
    const bool fresh = current && (state.undoOffset > m_cacheBudget || CompoundIndexFile::ContentIntact(*file, state));
    if (!fresh) {
        // The note names the first condition that failed, in this order.
        Note(!state.ours    ? "index written by another program, tags rebuilt"
             : state.dirty ? "index left open for writing, tags rebuilt"
             : !current    ? "index older than the data file, tags rebuilt"
                           : "index content does not match its checksum, tags rebuilt");
        for (auto& tag : m_tags) {
            rebuild.push_back(tag.get());
        }
        WriteIndex(rebuild);
        return;
    }
    m_indexFile = std::move(file);
    m_indexState = state;
    m_cache = std::make_unique<PageCache>(*m_indexFile, m_cacheBudget, state.undoOffset);
    for (size_t i = 0; i < m_tags.size(); ++i) {
        Tag& tag = *m_tags[i];
        try {
            if (stored[i]->keyLength != tag.KeyLength()) {
                Fail(ErrorCode::IndexCorrupt, "key length differs from the expression's");
            }
            // A header at or past undoOffset lies outside the content.
            if (stored[i]->headerOffset >= state.undoOffset) {
                Fail(ErrorCode::IndexCorrupt, "tag header beyond the index content");
            }
            tag.SetTree(std::make_unique<TagTree>(*m_cache, stored[i]->headerOffset, tag.KeyLength(), tag.PadByte()));
        } catch (const EngineError& e) {
            Note("tag " + tag.StoredName() + " rebuilt (" + e.what() + ")");
            rebuild.push_back(&tag);
        }
    }
    // Written before any rebuild, so a crash from here on leaves an index that the next open
    // rebuilds.
    if (writable) {
        state.dirty = true;
        CompoundIndexFile::WriteState(*m_indexFile, state);
        m_indexState = state;
    }
    // Also rewritten when definitions were dropped, so the directory holds only the tags kept.
    if (!rebuild.empty() || m_indexChanged) {
        WriteIndex(rebuild);
    }
}

// Does nothing when the slot is unreadable or names no valid record of the right length.
void Table::RecoverUndo(IFile& index, const IndexFileState& state) {
    const std::optional<UndoRecord> undo = ReadUndo(index, state.undoOffset);
    if (!undo || undo->recno == 0 || undo->recno > m_data->RecordCount() ||
        undo->image.size() != m_data->RecordLength()) {
        return;
    }
    std::vector<uint8_t> record(m_data->RecordLength());
    m_data->ReadRaw(undo->recno, record.data());
    const uint32_t crc = ImageCrc(record.data(), record.size());
    // A record matching either image's checksum was either fully written or never touched, so it
    // is kept.
    if (crc == undo->oldCrc || crc == undo->newCrc) {
        return;
    }
    // A read-only open cannot restore it, so the open fails instead of reading a torn record.
    if (m_mode != OpenMode::ReadWrite) {
        Fail(ErrorCode::DataCorrupt, m_files.data + ": record " + std::to_string(undo->recno) +
                                         " was left half-written; a writable open restores it");
    }
    // The restore is made durable before the index is used.
    m_data->WriteRecord(undo->recno, undo->image.data());
    m_data->Sync();
    Note("record " + std::to_string(undo->recno) + " was left half-written and is restored");
}

}  // namespace xbase
