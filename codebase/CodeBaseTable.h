#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codebase/CodeBaseEnvironment.h"
#include "codebase/ICodeBaseTable.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"

class SourceTableStaging;

// A table of the engine in one folder: "<name>.d", "<name>.x", "<name>.e".
// Made unopened by CodeBaseTableFactory; closed when destroyed or when its
// environment is destroyed.
class CodeBaseTable : public ICodeBaseTable {
public:
    // Never packs by itself: a threshold above 100 percent.
    static constexpr int kAutoPackThreshold = 101;

    // Throws Exception (101) for a name that is not a plain file name. The
    // files are opened and created through `fileSystem`.
    CodeBaseTable(std::shared_ptr<CodeBaseContext> context, std::string folder, std::string name,
                  xbase::IFileSystem& fileSystem = xbase::DefaultFileSystem());
    ~CodeBaseTable() override;
    CodeBaseTable(const CodeBaseTable&) = delete;
    CodeBaseTable& operator=(const CodeBaseTable&) = delete;

    using ICodeBaseTable::CopyMemoValue;
    using ICodeBaseTable::DeleteAll;
    using ICodeBaseTable::GetDouble;
    using ICodeBaseTable::GetDoubleAsInt64;
    using ICodeBaseTable::GetInt32;
    using ICodeBaseTable::GetInt64;
    using ICodeBaseTable::GetMemoValue;
    using ICodeBaseTable::GetNextId;
    using ICodeBaseTable::GetRawText;
    using ICodeBaseTable::GetString;
    using ICodeBaseTable::GetUnixTime;
    using ICodeBaseTable::Seek;
    using ICodeBaseTable::SetBytes;
    using ICodeBaseTable::SetDouble;
    using ICodeBaseTable::SetInt32;
    using ICodeBaseTable::SetInt64;
    using ICodeBaseTable::SetMemoValue;
    using ICodeBaseTable::SetString;
    using ICodeBaseTable::SetUnixTime;

    // --- Opening
    void OpenTable(const TableStructure& structure, CodeBaseOpenMode mode) override;
    void OpenTable(CodeBaseOpenMode mode) override;
    void OpenTable(const TableStructure& structure, const TableStructureHistory& history) override;
    bool IsOpen() const override { return m_table != nullptr; }
    void CloseTable() override;

    // The steps of every open form, for forms that add their own work in
    // between: OpenFiles opens the files (repairing what the engine
    // repairs) or, with a structure and ReadWrite, creates missing ones;
    // PrepareTags decides the index mode and (re)builds the structure's
    // tags that are missing or differ.
    void OpenFiles(const TableStructure* structure, CodeBaseOpenMode mode);
    void PrepareTags(const TableStructure* structure);
    // Makes this a table of a folder that is only read from
    // (SourceTables.h): every open form opens it read-only, or a changed
    // copy of it in the staging's scratch folder.
    void ReadAsSource(std::shared_ptr<SourceTableStaging> staging) { m_source = std::move(staging); }
    // Whether the open table has every tag of the structure as declared.
    bool HasTagsOf(const TableStructure& structure) const;

    const std::string& GetName() const override { return m_name; }
    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetTablePath() const override { return m_files.data; }
    const xbase::TableFiles& GetFiles() const { return m_files; }
    std::vector<std::string> GetComponentFiles() const override;
    CodeBaseMutex& GetLock() const override { return m_context->GetMutex(); }
    const std::shared_ptr<CodeBaseContext>& GetContext() const { return m_context; }
    IndexMode GetIndexMode() const override { return m_indexMode; }
    std::unique_ptr<TableStructure> ReadStructure() const override;
    FieldInfo GetFieldByPosition(int position) const override;
    int GetFieldPosition(std::string_view name) const override;
    uint32_t GetRecordCount() const override;
    int GetAutoPackThreshold() const { return kAutoPackThreshold; }
    // The engine's table, for work the layer does not wrap; null when closed.
    xbase::Table* GetEngineTable() const { return m_table.get(); }

    // --- Fields
    int32_t GetInt32(int position) const override;
    void SetInt32(int position, int32_t value) override;
    int64_t GetInt64(int position) const override;
    void SetInt64(int position, int64_t value) override;
    double GetDouble(int position) const override;
    void SetDouble(int position, double value) override;
    int64_t GetDoubleAsInt64(int position) const override;
    UnixTime GetUnixTime(int position) const override;
    void SetUnixTime(int position, UnixTime time) override;
    std::string GetString(int position) const override;
    void SetString(int position, std::string_view text) override;
    std::string GetRawText(int position) const override;
    void SetBytes(int position, const void* bytes, size_t length) override;
    std::string GetMemoValue(int position) const override;
    void SetMemoValue(int position, std::string_view text) override;
    void CopyField(const ICodeBaseTable& source, std::string_view name) override;
    void CopyMemoField(const ICodeBaseTable& source, std::string_view name) override;

    // --- Positioning
    void SelectTag(std::string_view compatibleName) override;
    CodeBaseSeekResult Seek(std::string_view keyText) override;
    bool Go(uint32_t recno) override;
    bool Top() override;
    bool Bottom() override;
    bool Skip(int64_t count = 1) override;
    uint32_t RecNo() const override;
    bool IsDeleted() const override;
    bool DeleteRecord() override;
    bool RecallRecord() override;
    void MarkAppendDeleted() override;
    void Flush() override;
    int32_t GetNextId(int position) override;
    void DeleteAll(std::string_view keyText) override;
    void Pack() override;

    // --- Edits
    std::unique_ptr<TableEditScope> Append(const TableEditOptions& options) override;
    std::unique_ptr<TableEditScope> Modify(const TableEditOptions& options) override;
    std::unique_ptr<TableEditScope> Delete(const TableEditOptions& options) override;

private:
    enum class EditKind { Append, Modify, Delete };
    class EditScope;

    // Asserts the mutex and requires an open table.
    xbase::Table& Engine() const;
    template <typename Call>
    decltype(auto) Guarded(Call&& call) const;
    [[noreturn]] void Fail(int32_t code, const std::string& detail) const;
    // An engine failure as the layer reports it (SourceTables.cpp): a
    // staged copy of a source table names the operator's files, not the
    // copy's, except where the copy's disk is what failed.
    [[noreturn]] void ThrowEngineFailure(const xbase::EngineError& error) const;
    // The text with the staged copy's folder replaced by the source folder.
    std::string NameSourceFiles(const std::string& text) const;
    [[noreturn]] void FailFieldUpdate(int position) const;
    const xbase::Field& FieldAt(int position) const;
    bool HoldsRawInteger(const xbase::Field& field) const { return field.type == 'N' && field.width >= 8; }
    void EnsureTags(const TableStructure& structure);
    xbase::TagDefinition WantedTag(const IIndexInfo& index) const;
    // SourceTables.cpp
    void OpenAsSource(const TableStructure* structure, const TableStructureHistory* history);
    void StageCopy(const TableStructure* structure, const TableStructureHistory* history);
    void CommitEdit(EditKind kind, const TableEditOptions& options);
    void DiscardEdit();
    void NoteCommittedIds();

    std::shared_ptr<CodeBaseContext> m_context;
    std::string m_folder;
    std::string m_name;
    xbase::TableFiles m_files;
    xbase::IFileSystem& m_fileSystem;
    std::unique_ptr<xbase::Table> m_table;
    IndexMode m_indexMode = IndexMode::Binary;
    std::shared_ptr<SourceTableStaging> m_source;

    // Largest value per Int32 field over the records 1..scanned, kept
    // while the table is open so that GetNextId reads each record once.
    struct IdScan {
        uint32_t scanned = 0;
        bool any = false;
        int64_t largest = 0;
    };
    std::map<int, IdScan> m_idScans;
};

// Runs an engine call; an engine failure leaves as the layer's exception.
template <typename Call>
decltype(auto) CodeBaseTable::Guarded(Call&& call) const {
    try {
        return call();
    } catch (const xbase::EngineError& error) {
        ThrowEngineFailure(error);
    }
}
