/*
 * Wraps one engine table: opening or creating its files, choosing the index mode, keeping the
 * declared tags, moving through records, staged edits and next ids. Nearly every engine call goes
 * through Engine(), which asserts the context mutex and requires an open table, and then through
 * Guarded, which turns an engine failure into the layer's exception. Opening without a source runs
 * OpenFiles and then PrepareTags, because the tag names wanted depend on the mode PrepareTags
 * sets. Append, Modify and Delete return an EditScope whose Commit calls CommitEdit and whose
 * destructor drops an uncommitted edit. m_idScans caches the largest id per field; opening,
 * closing and Pack clear it.
 */
#include "codebase/CodeBaseTable.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <set>

#include "codebase/TableConversion.h"
#include "codebase/TableFileSwap.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace {

// Letter case is ignored; texts of different lengths never match, and strncasecmp is bounded by
// the size, so neither view needs a terminating NUL.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Expressions compare without letter case and blanks.
std::string Normalized(const std::string& expression) {
    // Only the space character is dropped and letters are upper-cased, so "upper(name) " and
    // "UPPER(NAME)" compare equal; tabs are kept.
    std::string result;
    for (char c : expression) {
        if (c != ' ') {
            // The cast to unsigned char keeps negative char values out of std::toupper, where they
            // would be undefined.
            result.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    return result;
}

// The name is refused when it is empty, ".", "..", or contains '/' or a NUL, since the constructor
// builds the file names from it.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

// --- Edit scopes --------------------------------------------------------

class CodeBaseTable::EditScope : public TableEditScope {
public:
    // The scope keeps a reference to the table, so it must not outlive the CodeBaseTable that made
    // it.
    EditScope(CodeBaseTable& table, EditKind kind, const TableEditOptions& options)
        : m_table(table), m_kind(kind), m_options(options) {}
    // A Delete scope starts nothing in the engine (Delete only checks for a current record), so
    // only uncommitted Append and Modify edits are discarded.
    ~EditScope() override {
        if (!m_committed && m_kind != EditKind::Delete) {
            m_table.DiscardEdit();
        }
    }
    void Commit() override {
        m_table.CommitEdit(m_kind, m_options);
        // Set only after CommitEdit returns, so a commit that throws still leaves the destructor
        // to discard the edit.
        m_committed = true;
    }

private:
    CodeBaseTable& m_table;
    EditKind m_kind;
    TableEditOptions m_options;
    bool m_committed = false;
};

// --- The table ----------------------------------------------------------

CodeBaseTable::CodeBaseTable(std::shared_ptr<CodeBaseContext> context, std::string folder, std::string name,
                             xbase::IFileSystem& fileSystem)
    : m_context(std::move(context)), m_folder(std::move(folder)), m_name(std::move(name)), m_fileSystem(fileSystem) {
    // The check runs before m_files is built from the name.
    if (!IsPlainName(m_name)) {
        ThrowException101(MessageStream() << "Invalid table name \"" << m_name << "\"");
    }
    m_files = xbase::TableFiles::InFolder(m_folder, m_name);
}

// Exceptions from closing are logged here, not rethrown, because an exception leaving a destructor
// would end the program.
CodeBaseTable::~CodeBaseTable() {
    try {
        CloseTable();
    } catch (const std::exception& e) {
        LogRecordStart(LogLevel::Error) << "Closing table " << m_files.data << " failed: " << e.what();
    }
}

void CodeBaseTable::CloseTable() {
    // A closed table returns at once, so CloseTable may be called again, including from the
    // destructor.
    if (!m_table) {
        return;
    }
    // The table is moved out first, so IsOpen is false and Engine() refuses from here on even if
    // Close throws; the local unique_ptr still frees the table.
    std::unique_ptr<xbase::Table> table = std::move(m_table);
    m_idScans.clear();
    // Unregistered before the engine close, pairing with the Register in OpenFiles.
    m_context->Unregister(this);
    Guarded([&] { table->Close(); });
}

void CodeBaseTable::Fail(int32_t code, const std::string& detail) const {
    // The layer's own checks take the same path as real engine failures, so callers see one kind
    // of exception either way.
    ThrowEngineFailure(xbase::EngineError(static_cast<xbase::ErrorCode>(code), detail));
}

xbase::Table& CodeBaseTable::Engine() const {
    m_context->AssertMutexHeld();
    if (!m_table) {
        // Every call made on a closed table ends here with InvalidState.
        Fail(static_cast<int32_t>(xbase::ErrorCode::InvalidState), "table \"" + m_name + "\" is not open");
    }
    return *m_table;
}

// --- Opening ------------------------------------------------------------

void CodeBaseTable::OpenTable(const TableStructure& structure, CodeBaseOpenMode mode) {
    m_context->AssertMutexHeld();
    // Opening an open table does nothing, whatever structure or mode is passed.
    if (IsOpen()) {
        return;
    }
    // A source table goes to OpenAsSource instead; the mode is not passed on and OpenFiles and
    // PrepareTags are not called here.
    if (m_source) {
        OpenAsSource(&structure, nullptr);
        return;
    }
    OpenFiles(&structure, mode);
    PrepareTags(&structure);
}

void CodeBaseTable::OpenTable(CodeBaseOpenMode mode) {
    m_context->AssertMutexHeld();
    if (IsOpen()) {
        return;
    }
    if (m_source) {
        // Without a structure, nothing is created and PrepareTags only sets the index mode.
        OpenAsSource(nullptr, nullptr);
        return;
    }
    OpenFiles(nullptr, mode);
    PrepareTags(nullptr);
}

void CodeBaseTable::OpenFiles(const TableStructure* structure, CodeBaseOpenMode mode) {
    m_context->AssertMutexHeld();
    // Already open: the files are neither recovered nor reopened.
    if (m_table) {
        return;
    }
    if (m_context->IsClosed()) {
        Fail(static_cast<int32_t>(xbase::ErrorCode::InvalidState),
             "the environment of table \"" + m_name + "\" is destroyed");
    }
    // A conversion cut short by a crash is finished or undone first (a
    // source folder is not written: its open fails on such a table).
    Guarded([&] {
        // A source opened read-only is never written, so recovery is skipped for it.
        if (m_source && mode == CodeBaseOpenMode::ReadOnly) {
            return;
        }
        // A non-empty result describes what recovery did with the files of a cut-short conversion,
        // and is only logged.
        const std::string recovered = tablefiles::RecoverTableFiles(m_folder, m_name, ConversionCopyName(m_name));
        if (!recovered.empty()) {
            LogRecordStart(LogLevel::Warning) << "Table \"" << m_name << "\": " << recovered;
        }
    });
    const bool writable = mode == CodeBaseOpenMode::ReadWrite;
    // Only the data file decides whether the table exists.
    const bool exists = m_fileSystem.Exists(m_files.data);
    Guarded([&] {
        // Creation needs all three: a missing data file, a structure and ReadWrite. Otherwise the
        // files are opened even when missing, and the engine decides the outcome.
        if (!exists && structure != nullptr && writable) {
            std::vector<xbase::FieldDefinition> fields;
            for (const FieldInfo& field : structure->GetFields()) {
                fields.push_back(ToFieldDefinition(field));
            }
            // New files always get the Binary index mode.
            std::vector<xbase::TagDefinition> tags;
            for (const auto& index : structure->GetIndexes()) {
                xbase::TagDefinition tag;
                // The Binary name is used here because m_indexMode is only set later, by
                // PrepareTags.
                tag.name = TagNameInMode(index->GetName(), IndexMode::Binary);
                tag.expression = index->GetExpression(IndexMode::Binary);
                tag.filter = index->GetFilter();
                tag.unique = index->IsUnique();
                tags.push_back(std::move(tag));
            }
            m_table = xbase::Table::Create(m_files, fields, tags, m_fileSystem);
            // The new files are written out at once, before the table is used.
            m_table->Flush();
            LogRecordStart(LogLevel::Debug) << "Table \"" << m_name << "\" created in " << m_folder;
        } else {
            m_table = xbase::Table::Open(m_files, writable ? xbase::OpenMode::ReadWrite : xbase::OpenMode::ReadOnly,
                                         m_fileSystem);
            // Repairs the engine made while opening are only reported, never undone.
            if (!m_table->Repairs().empty()) {
                LogRecordStart(LogLevel::Warning) << "Table \"" << m_name << "\" repaired on open: " << m_table->Repairs();
            }
        }
    });
    // Stale id scans of an earlier open are dropped; the context now lists this table until
    // CloseTable unregisters it.
    m_idScans.clear();
    m_context->Register(this);
}

void CodeBaseTable::PrepareTags(const TableStructure* structure) {
    xbase::Table& table = Engine();
    const std::vector<xbase::TagDefinition> tags = table.Tags();
    // A file's mode shows in its tag names; a file without tags gets the
    // mode of new files.
    m_indexMode = IndexMode::Binary;
    if (!tags.empty()) {
        const bool binary = std::any_of(tags.begin(), tags.end(),
                                        [](const xbase::TagDefinition& t) { return !t.name.empty() && t.name.back() == '#'; });
        m_indexMode = binary ? IndexMode::Binary : IndexMode::Compatible;
    }
    if (structure != nullptr) {
        // Only with a structure are tags checked and rebuilt.
        EnsureTags(*structure);
    }
}

xbase::TagDefinition CodeBaseTable::WantedTag(const IIndexInfo& index) const {
    xbase::TagDefinition wanted;
    // The name and expression depend on m_indexMode, so this must run after PrepareTags has set
    // it.
    wanted.name = TagNameInMode(index.GetName(), m_indexMode);
    wanted.expression = index.GetExpression(m_indexMode);
    wanted.filter = index.GetFilter();
    wanted.unique = index.IsUnique();
    return wanted;
}

namespace {

// The tag of `present` that goes by the wanted tag's name.
std::vector<xbase::TagDefinition>::const_iterator FindTagFor(const std::vector<xbase::TagDefinition>& present,
                                                             const xbase::TagDefinition& wanted) {
    // A present tag matches on its full name (ignoring case), or, when it has at most 10
    // characters, on the wanted name cut to 10: wanted "CUSTOMERNAME#" finds a present
    // "customerna".
    return std::find_if(present.begin(), present.end(), [&](const xbase::TagDefinition& t) {
        return SameText(t.name, wanted.name) || (t.name.size() <= 10 && SameText(t.name, wanted.name.substr(0, 10)));
    });
}

bool SameTag(const xbase::TagDefinition& found, const xbase::TagDefinition& wanted) {
    // Expression and filter are compared after Normalized; a descending tag never counts as the
    // same, so EnsureTags rebuilds it.
    return Normalized(found.expression) == Normalized(wanted.expression) &&
           Normalized(found.filter) == Normalized(wanted.filter) && found.unique == wanted.unique &&
           !found.descending;
}

}  // namespace

bool CodeBaseTable::HasTagsOf(const TableStructure& structure) const {
    // Tags are read once; the first index that is missing or differs gives false.
    const std::vector<xbase::TagDefinition> present = Engine().Tags();
    for (const auto& index : structure.GetIndexes()) {
        const xbase::TagDefinition wanted = WantedTag(*index);
        const auto found = FindTagFor(present, wanted);
        if (found == present.end() || !SameTag(*found, wanted)) {
            return false;
        }
    }
    return true;
}

void CodeBaseTable::EnsureTags(const TableStructure& structure) {
    xbase::Table& table = Engine();
    // Rebuilding depends on how the engine opened the table, not on any mode the caller asked for.
    const bool writable = table.Mode() == xbase::OpenMode::ReadWrite;
    for (const auto& index : structure.GetIndexes()) {
        const xbase::TagDefinition wanted = WantedTag(*index);
        // Tags are read again for each index because earlier passes may have removed or created
        // tags, and `found` must point into the current list.
        const std::vector<xbase::TagDefinition> present = table.Tags();
        const auto found = FindTagFor(present, wanted);
        if (found != present.end() && SameTag(*found, wanted)) {
            continue;
        }
        // A read-only table keeps the wrong or missing tag and the open still succeeds.
        if (!writable) {
            LogRecordStart(LogLevel::Warning) << "Tag " << wanted.name << " of table \"" << m_name
                                              << "\" is missing or differs; a read-only open leaves it";
            continue;
        }
        Guarded([&] {
            if (found != present.end()) {
                LogRecordStart(LogLevel::Log) << "Rebuilding tag " << wanted.name << " of table \"" << m_name << "\"";
                // The tag is removed by the name it has in the file, which may be the 10-character
                // form, before the wanted tag is created.
                table.RemoveTag(found->name);
            }
            table.CreateTag(wanted);
        });
    }
}

// The data file is always listed first and the index file always last; the memo file is listed
// only when std::filesystem finds it, and an error while checking counts as absent.
std::vector<std::string> CodeBaseTable::GetComponentFiles() const {
    std::vector<std::string> files{m_files.data};
    std::error_code error;
    // This check uses std::filesystem, not m_fileSystem.
    if (std::filesystem::exists(m_files.memo, error)) {
        files.push_back(m_files.memo);
    }
    files.push_back(m_files.index);
    return files;
}

std::unique_ptr<TableStructure> CodeBaseTable::ReadStructure() const {
    const std::vector<xbase::Field> fields = Guarded([&] { return Engine().Fields(); });
    auto structure = std::make_unique<TableStructure>();
    for (size_t i = 0; i < fields.size(); ++i) {
        // A field's position is its index in the engine's field list, counted from 0.
        structure->AddField(FromEngineField(fields[i], static_cast<int32_t>(i)));
    }
    return structure;
}

FieldInfo CodeBaseTable::GetFieldByPosition(int position) const {
    // FieldAt rejects a position out of range before anything is converted.
    return FromEngineField(FieldAt(position), position);
}

int CodeBaseTable::GetFieldPosition(std::string_view name) const {
    xbase::Table& table = Engine();
    // Declared names beyond the limit are stored cut.
    const int position = table.FindField(name.substr(0, codebaseFieldNameLimit));
    if (position < 0) {
        // A negative position from the engine means not found; the message carries the name as
        // given, not cut.
        Fail(static_cast<int32_t>(xbase::ErrorCode::FieldNotFound), "field " + std::string(name) + " in " + m_files.data);
    }
    return position;
}

const xbase::Field& CodeBaseTable::FieldAt(int position) const {
    const std::vector<xbase::Field>& fields = Guarded([&]() -> const std::vector<xbase::Field>& { return Engine().Fields(); });
    // Valid positions run from 0 to the field count minus one; anything else fails with
    // FieldNotFound.
    if (position < 0 || static_cast<size_t>(position) >= fields.size()) {
        Fail(static_cast<int32_t>(xbase::ErrorCode::FieldNotFound),
             "position " + std::to_string(position) + " in " + m_files.data);
    }
    return fields[static_cast<size_t>(position)];
}

uint32_t CodeBaseTable::GetRecordCount() const {
    return Guarded([&] { return Engine().RecordCount(); });
}

// --- Positioning --------------------------------------------------------

void CodeBaseTable::SelectTag(std::string_view compatibleName) {
    xbase::Table& table = Engine();
    // Callers name tags in their compatible form; TagNameInMode turns that into the name under the
    // file's mode.
    Guarded([&] { table.SelectTag(TagNameInMode(std::string(compatibleName), m_indexMode)); });
}

CodeBaseSeekResult CodeBaseTable::Seek(std::string_view keyText) {
    xbase::Table& table = Engine();
    return Guarded([&] {
        const uint16_t keyLength = table.SelectedKeyLength();
        // A key length of 0 skips this check. A text longer than the key length (9 characters
        // against a length of 8) or equal to kNotFoundSearchKey goes to end of file and is
        // NotFound without an engine search.
        if (keyLength != 0 && (keyText.size() > keyLength || keyText == kNotFoundSearchKey)) {
            // No key can begin with a longer text.
            table.GoEof();
            return CodeBaseSeekNotFound;
        }
        // Found maps to Succeeded, After to PartiallySucceeded, and any other engine result to
        // NotFound.
        switch (table.Seek(keyText)) {
        case xbase::SeekResult::Found:
            return CodeBaseSeekSucceeded;
        case xbase::SeekResult::After:
            return CodeBaseSeekPartiallySucceeded;
        default:
            return CodeBaseSeekNotFound;
        }
    });
}

bool CodeBaseTable::Go(uint32_t recno) {
    xbase::Table& table = Engine();
    return Guarded([&] { return table.Go(recno); });
}

bool CodeBaseTable::Top() {
    xbase::Table& table = Engine();
    return Guarded([&] { return table.Top(); });
}

bool CodeBaseTable::Bottom() {
    xbase::Table& table = Engine();
    return Guarded([&] { return table.Bottom(); });
}

bool CodeBaseTable::Skip(int64_t count) {
    xbase::Table& table = Engine();
    return Guarded([&] { return table.Skip(count); });
}

uint32_t CodeBaseTable::RecNo() const {
    // RecNo is read without Guarded; 0 means no current record, which Modify and Delete check for.
    return Engine().RecNo();
}

bool CodeBaseTable::IsDeleted() const {
    xbase::Table& table = Engine();
    return Guarded([&] { return table.IsDeleted(); });
}

bool CodeBaseTable::DeleteRecord() {
    xbase::Table& table = Engine();
    // Deletes at once, unlike the Delete scope, which waits for Commit.
    return Guarded([&] { return table.Delete(); });
}

bool CodeBaseTable::RecallRecord() {
    xbase::Table& table = Engine();
    return Guarded([&] { return table.Recall(); });
}

void CodeBaseTable::MarkAppendDeleted() {
    xbase::Table& table = Engine();
    Guarded([&] { table.MarkAppendDeleted(); });
}

void CodeBaseTable::Flush() {
    xbase::Table& table = Engine();
    Guarded([&] { table.Flush(); });
}

int32_t CodeBaseTable::GetNextId(int position) {
    xbase::Table& table = Engine();
    // Validating first means a bad position throws before an m_idScans entry is made for it.
    FieldAt(position);
    const uint32_t count = GetRecordCount();
    IdScan& scan = m_idScans[position];
    // The cache has seen more records than exist now, so it is reset and every record is read
    // again.
    if (scan.scanned > count) {
        scan = IdScan{};
    }
    Guarded([&] {
        // Only records not yet read are visited: with scanned 5 and a count of 8, records 6, 7 and
        // 8 are read.
        for (uint32_t recno = scan.scanned + 1; recno <= count; ++recno) {
            const int64_t value = table.GetStoredInteger(recno, position);
            scan.largest = scan.any ? std::max(scan.largest, value) : value;
            scan.any = true;
        }
        scan.scanned = count;
        // The tag selection is cleared, and the table moves to the bottom unless an edit is
        // pending, so an edit in progress keeps its place.
        table.SelectTag("");
        if (!table.HasPendingEdit()) {
            table.Bottom();
        }
    });
    // A table without records starts ids at 1.
    if (!scan.any) {
        return 1;
    }
    // A largest value of 2147483647 or more leaves no Int32 id, so this fails with FieldValue.
    if (scan.largest >= std::numeric_limits<int32_t>::max()) {
        Fail(static_cast<int32_t>(xbase::ErrorCode::FieldValue),
             "field " + FieldAt(position).name + " of " + m_files.data + " has no id left above " +
                 std::to_string(scan.largest));
    }
    // Negative values count as 0: a largest of -5 gives 1, a largest of 41 gives 42.
    return static_cast<int32_t>(std::max<int64_t>(scan.largest, 0) + 1);
}

void CodeBaseTable::NoteCommittedIds() {
    xbase::Table& table = Engine();
    for (auto& [position, scan] : m_idScans) {
        // Records beyond `scanned` (an append, say) are left for the next scan of GetNextId;
        // record 0 is no record at all.
        if (table.RecNo() == 0 || table.RecNo() > scan.scanned) {
            continue;  // read by the next scan
        }
        // A committed record inside the scanned range may have raised its value, so the largest is
        // updated here.
        const int64_t value = table.GetInteger(position);
        scan.largest = scan.any ? std::max(scan.largest, value) : value;
        scan.any = true;
    }
}

void CodeBaseTable::DeleteAll(std::string_view keyText) {
    Engine();
    if (keyText.empty()) {
        // An empty key is refused.
        ThrowException101(MessageStream() << "DeleteAll called with empty search key. Did you mean to call ClearAll?");
    }
    std::set<uint32_t> removed;
    // Each pass seeks again, because deleting the found record is what lets the seek move on.
    while (Seek(keyText) == CodeBaseSeekSucceeded) {
        const uint32_t recno = RecNo();
        // Finding a record that was already deleted would make the loop endless, so it stops with
        // InvalidState.
        if (!removed.insert(recno).second) {
            throw CodeBaseException("Previously removed record #" + std::to_string(recno) +
                                        " found again with same search key \"" + std::string(keyText) + "\".",
                                    static_cast<int32_t>(xbase::ErrorCode::InvalidState));
        }
        DeleteRecord();
    }
}

void CodeBaseTable::Pack() {
    xbase::Table& table = Engine();
    Guarded([&] { table.Pack(); });
    // The cache is dropped after the pack, so the next GetNextId reads all records again.
    m_idScans.clear();
}

// --- Edits --------------------------------------------------------------

std::unique_ptr<TableEditScope> CodeBaseTable::Append(const TableEditOptions& options) {
    xbase::Table& table = Engine();
    // The engine edit starts before the scope exists; if BeginAppend throws, no scope is made to
    // discard anything.
    Guarded([&] { table.BeginAppend(); });
    return std::make_unique<EditScope>(*this, EditKind::Append, options);
}

std::unique_ptr<TableEditScope> CodeBaseTable::Modify(const TableEditOptions& options) {
    xbase::Table& table = Engine();
    // A modify needs a current record; no engine call starts here, and fields are set on the
    // current record.
    if (table.RecNo() == 0) {
        Fail(static_cast<int32_t>(xbase::ErrorCode::InvalidState), m_files.data + ": no current record to modify");
    }
    return std::make_unique<EditScope>(*this, EditKind::Modify, options);
}

std::unique_ptr<TableEditScope> CodeBaseTable::Delete(const TableEditOptions& options) {
    xbase::Table& table = Engine();
    // Only the current record is checked here; the deletion itself waits for Commit.
    if (table.RecNo() == 0) {
        Fail(static_cast<int32_t>(xbase::ErrorCode::InvalidState), m_files.data + ": no current record to delete");
    }
    return std::make_unique<EditScope>(*this, EditKind::Delete, options);
}

void CodeBaseTable::CommitEdit(EditKind kind, const TableEditOptions& options) {
    xbase::Table& table = Engine();
    Guarded([&] {
        // A Delete scope deletes the current record at commit; Append and Modify commit the
        // pending engine edit.
        if (kind == EditKind::Delete) {
            table.Delete();
        } else {
            table.Commit();
        }
    });
    // Only appended or modified records can carry new ids for the cache.
    if (kind != EditKind::Delete) {
        NoteCommittedIds();
    }
    // options.flush writes the table out after every commit.
    if (options.flush) {
        Flush();
    }
}

void CodeBaseTable::DiscardEdit() {
    // The scope may outlive CloseTable, so a closed table has nothing to discard.
    if (!m_table) {
        return;
    }
    // Called from the scope's destructor, so a failure is logged rather than thrown.
    try {
        m_table->Discard();
    } catch (const std::exception& e) {
        LogRecordStart(LogLevel::Error) << "Dropping an edit of table " << m_files.data << " failed: " << e.what();
    }
}
