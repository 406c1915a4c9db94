/*
 * Brings a table's file up to the declared structure, one history version at a time, and opens
 * tables through that conversion. OpenTable opens the files read-write and hands over to
 * ConvertTableToActualStructure. That function reads the file's structure, finds the version whose
 * fingerprint matches it and derives the next structure with ApplyChanges. It then converts either
 * by copying into a "new_" table that TableFileSwap swaps in, or by rewriting records and the
 * header in place. Each step closes and reopens the table.
 */
#include "codebase/TableConversion.h"

#include <fstream>
#include <set>

#include "codebase/CodeBaseExceptions.h"
#include "codebase/CodeBaseTable.h"
#include "codebase/DbfHeader.h"
#include "codebase/TableFileSwap.h"
#include "codebase/engine/EngineError.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace {

using Version = TableStructureHistory::Version;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Engine failures of the file moves as the layer reports them.
template <typename Call>
void AsTableFailure(const CodeBaseTable& table, Call&& call) {
    // Only xbase::EngineError is translated, through ThrowForEngineError with the table's path;
    // any other exception passes through unchanged.
    try {
        call();
    } catch (const xbase::EngineError& error) {
        ThrowForEngineError(error, table.GetTablePath(), FreeSpaceOnDisk);
    }
}

void RemoveCopyFiles(const std::string& folder, const std::string& copy) {
    for (char suffix : {'d', 'e', 'x'}) {
        xbase::DefaultFileSystem().Remove(tablefiles::ComponentPath(folder, copy, suffix));
    }
}

void RequireConverter(const CodeBaseTable& table, const Version& version) {
    if (!version.converter) {
        throw DatabaseEngineException(Quoted(table.GetName()) + " table structure " + version.fingerprint +
                                          " has no converter.",
                                      502);
    }
}

void ConvertByCopy(CodeBaseTable& table, const TableStructure& next, const Version& version) {
    RequireConverter(table, version);
    const std::string folder = table.GetFolder();
    const std::string name = table.GetName();
    const std::string copyName = ConversionCopyName(name);
    // The copy's files are cleared before it is opened, so files left by an earlier attempt are
    // not reused as the copy.
    AsTableFailure(table, [&] { RemoveCopyFiles(folder, copyName); });
    try {
        CodeBaseTable copy(table.GetContext(), folder, copyName);
        copy.OpenFiles(&next, CodeBaseOpenMode::ReadWrite);
        table.SelectTag("");
        version.converter->BeginRun();
        // CopyTable hands both tables to the converter once and lets it walk them. Otherwise one
        // record is appended per source record and its deletion mark is copied. Example: three
        // records with the second deleted give a copy of three records with the second deleted.
        if (version.kind == TableStructureHistory::ConversionKind::CopyTable) {
            version.converter->Convert(table, copy);
        } else {
            for (bool more = table.Top(); more; more = table.Skip(1)) {
                auto append = copy.Append(TableEditOptions{});
                version.converter->Convert(table, copy);
                append->Commit();
                if (table.IsDeleted()) {
                    copy.DeleteRecord();
                }
            }
        }
        copy.Flush();
        copy.CloseTable();
    } catch (...) {
        AsTableFailure(table, [&] { RemoveCopyFiles(folder, copyName); });
        throw;
    }
    // The table is closed for the swap and reopened with no structure, because the file now holds
    // the copy's structure.
    table.CloseTable();
    AsTableFailure(table, [&] { tablefiles::ReplaceTableFiles(folder, name, copyName); });
    table.OpenFiles(nullptr, CodeBaseOpenMode::ReadWrite);
}

// Same types and sizes in the same order: only names differ.
bool SameLayout(const TableStructure& a, const TableStructure& b) {
    if (a.GetFieldCount() != b.GetFieldCount()) {
        return false;
    }
    for (size_t i = 0; i < a.GetFieldCount(); ++i) {
        if (a.GetField(i).Type != b.GetField(i).Type || a.GetField(i).Size != b.GetField(i).Size) {
            return false;
        }
    }
    return true;
}

void ConvertInPlace(CodeBaseTable& table, const TableStructure& current, const TableStructure& next,
                    const Version& version) {
    // CanConvertInPlace checks each change on its own. SameLayout also refuses a result where
    // fields of different type or size changed places.
    if (!version.CanConvertInPlace() || !SameLayout(current, next)) {
        throw DatabaseEngineException(Quoted(table.GetName()) + " cannot be converted in-place.", 102);
    }
    // An in-place version may have no converter, and then only the header changes. A converter
    // reads and writes the same record under Modify.
    if (version.converter) {
        table.SelectTag("");
        version.converter->BeginRun();
        for (bool more = table.Top(); more; more = table.Skip(1)) {
            auto modify = table.Modify(TableEditOptions{});
            version.converter->Convert(table, table);
            modify->Commit();
        }
    }
    // The table is flushed and closed first, so ifstream reads the header as it is on disk and the
    // table is not open while TableFileSwap rewrites it.
    table.Flush();
    table.CloseTable();
    const std::string dataPath = table.GetFiles().data;
    std::ifstream in(dataPath, std::ios::binary);
    DbfHeader header = ReadDbfHeader(in);
    in.close();
    for (const TableStructureHistory::FieldChange& change : version.changes) {
        header.RenameField(change.oldField->Name, change.newField->Name);
    }
    AsTableFailure(table, [&] { tablefiles::RewriteDataHeader(table.GetFolder(), table.GetName(), header.GetBytes()); });
    table.OpenFiles(nullptr, CodeBaseOpenMode::ReadWrite);
}

}  // namespace

std::string ConversionCopyName(const std::string& table) { return "new_" + table; }

// Needs the context mutex held. A call on a table that is already open does nothing, and the
// structure passed in is not checked. If conversion or tag preparation fails, the close error is
// only logged, so the first error is the one that reaches the caller.
void CodeBaseTable::OpenTable(const TableStructure& structure, const TableStructureHistory& history) {
    m_context->AssertMutexHeld();
    if (IsOpen()) {
        return;
    }
    if (m_source) {
        OpenAsSource(&structure, &history);
        return;
    }
    OpenFiles(&structure, CodeBaseOpenMode::ReadWrite);
    try {
        ConvertTableToActualStructure(*this, structure, history);
        PrepareTags(&structure);
    } catch (...) {
        // Never left open in a structure the caller did not ask for.
        try {
            CloseTable();
        } catch (const std::exception& e) {
            LogRecordStart(LogLevel::Error) << "Closing table \"" << m_name << "\" after a failed conversion failed: "
                                            << e.what();
        }
        throw;
    }
}

// Example: the file is at A, the history has versions starting at A and at B, and C is wanted.
// FindVersion(A) gives 0, version 0's changes give B's structure, and the table is converted and
// read again. FindVersion(B) then gives 1 and leads on to C.
void ConvertTableToActualStructure(CodeBaseTable& table, const TableStructure& actual,
                                   const TableStructureHistory& history) {
    const std::string name = Quoted(table.GetName());
    const std::string wanted = ComputeTableFingerprint(actual);
    std::unique_ptr<TableStructure> current = table.ReadStructure();
    std::string fingerprint = ComputeTableFingerprint(*current);
    LogRecordStart(LogLevel::Debug) << "Table " << name << " fingerprint is " << fingerprint;
    if (fingerprint == wanted) {
        return;
    }
    LogRecordStart(LogLevel::Debug) << name << " table structure has changed.";
    std::set<std::string> converted;
    while (fingerprint != wanted) {
        const std::optional<size_t> index = history.FindVersion(fingerprint);
        if (!index) {
            throw DatabaseEngineException(name + " table structure cannot be recognized. (" + table.GetTablePath() +
                                              " has the structure " + fingerprint + ", which no conversion to " +
                                              wanted + " starts from)",
                                          502);
        }
        // A history whose changes lead back to a structure already left
        // would convert forever.
        if (!converted.insert(fingerprint).second) {
            throw DatabaseEngineException(name + " table structure " + fingerprint +
                                              " comes back in its own conversion.",
                                          502);
        }
        const Version& version = history.GetVersions()[*index];
        LogRecordStart(LogLevel::Log) << "Converting table " << name << " to version #" << *index + 1;
        const std::unique_ptr<TableStructure> next = TableStructureHistory::ApplyChanges(*current, version);
        if (version.kind == TableStructureHistory::ConversionKind::InPlace) {
            ConvertInPlace(table, *current, *next, version);
        } else {
            ConvertByCopy(table, *next, version);
        }
        // The structure is read back from the file rather than taken from next, so the next lookup
        // uses what the conversion really wrote.
        current = table.ReadStructure();
        fingerprint = ComputeTableFingerprint(*current);
    }
    LogRecordStart(LogLevel::Log) << "Table " << name << " converted to actual version.";
}
