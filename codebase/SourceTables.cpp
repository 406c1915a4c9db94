/*
 * Reads tables from a source folder without ever writing to it. When a source table is in an older
 * or other structure, or lacks tags, its files are copied into a private scratch folder under the
 * data folder's Temp, converted and indexed there, and the copy is read instead. One
 * SourceTableStaging is shared by every table a CodeBaseSourceTableFactory creates. Under a mutex
 * it holds the lazily made scratch folder and the names already staged, so later opens go straight
 * to the copy. Engine errors raised on a copy are rewritten to name the source files, except for
 * write failures. Before opening, OpenAsSource refuses a missing data file, an unfinished
 * conversion journal and a truncated data file.
 */
#include "codebase/SourceTables.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "codebase/CodeBaseExceptions.h"
#include "codebase/DbfHeader.h"
#include "codebase/TableConversion.h"
#include "codebase/TableFileSwap.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/PrivateRunFolder.h"
#include "core/util/ProductFolders.h"

namespace {

std::string InQuotes(const std::string& text) { return "\"" + text + "\""; }

// The same prefix and description serve creation and RemoveStaleSourceStagings, so stale folders
// are recognised by the name they were made with.
constexpr char kStagingPrefix[] = "quindle-source-";
constexpr char kStagingWhat[] = "source-table copies";

// Logs a close failure rather than throwing it, so the exception that led here is the one that
// propagates.
void CloseSourceQuietly(CodeBaseTable& table) {
    try {
        table.CloseTable();
    } catch (const std::exception& e) {
        LogRecordStart(LogLevel::Error) << "Closing table " << InQuotes(table.GetName()) << " failed: " << e.what();
    }
}

// The files that a conversion or an index build made on the copies are
// created with the usual mode; like the copies they are the owner's alone.
void RestrictToOwner(const std::string& scratch) {
    // Shared by the listing and every per-entry call. If listing fails, the loop does not run and
    // the check after the loop throws code 101.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(scratch, error)) {
        // Only regular files get their permissions changed. Other entries are left alone.
        if (!entry.is_regular_file(error)) continue;
        std::filesystem::permissions(entry.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, error);
        if (error) {
            throw DatabaseEngineException("Unable to make " + entry.path().string() +
                                              " readable by its owner only: " + error.message(),
                                          101);
        }
    }
    if (error) {
        throw DatabaseEngineException("Unable to list " + scratch + ": " + error.message(), 101);
    }
}

}  // namespace

// --- Staging -------------------------------------------------------------

SourceTableStaging::SourceTableStaging(std::string sourceFolder) : m_sourceFolder(std::move(sourceFolder)) {}

SourceTableStaging::~SourceTableStaging() = default;

// Creates the folder on the first call only and returns the same path afterwards. The parent
// directory's error is turned into a std::system_error, so both failures surface as one
// DatabaseEngineException with code 101.
std::string SourceTableStaging::ScratchFolder() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_scratch) {
        // Copies of source tables (the user table with its passwords among
        // them) stay inside the data folder, readable by the owner only.
        const std::string parent = SourceStagingParent();
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        try {
            if (error) throw std::system_error(error);
            m_scratch = std::make_unique<PrivateRunFolder>(parent, kStagingPrefix, kStagingWhat);
        } catch (const std::exception& e) {
            throw DatabaseEngineException("Unable to create a scratch folder for the tables of " +
                                              InQuotes(m_sourceFolder) + ": " + e.what(),
                                          101);
        }
    }
    return m_scratch->Path();
}

// Never creates the folder. It returns an empty string until ScratchFolder has run, so building an
// error message cannot make a folder.
std::string SourceTableStaging::MadeScratchFolder() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scratch ? m_scratch->Path() : std::string();
}

bool SourceTableStaging::IsStaged(const std::string& table) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_staged.count(table) != 0;
}

void SourceTableStaging::MarkStaged(const std::string& table) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_staged.insert(table);
}

// Resolves to the data folder plus "Temp".
std::string SourceStagingParent() { return (std::filesystem::path(GetDataFolder()) / "Temp").string(); }

size_t RemoveStaleSourceStagings(const std::string& parent) {
    return RemoveStaleRunFolders(parent, kStagingPrefix, kStagingWhat);
}

// --- Damage --------------------------------------------------------------

std::string DescribeDataFileDamage(const std::string& dataPath) {
    // Returns an empty string when the file is long enough for its header's count. Otherwise it
    // returns a phrase that fits after "is damaged: ".
    std::ifstream in(dataPath, std::ios::binary);
    if (!in) {
        return "it cannot be read";
    }
    uint64_t headerLength = 0;
    uint64_t recordLength = 0;
    uint64_t count = 0;
    try {
        const DbfHeader header = ReadDbfHeader(in);
        headerLength = header.GetHeaderLength();
        recordLength = header.GetRecordLength();
        count = header.GetRecordCount();
    } catch (const std::exception& e) {
        return std::string("its header is unreadable (") + e.what() + ")";
    }
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(dataPath, error);
    if (error) {
        return "its size cannot be read (" + error.message() + ")";
    }
    // A zero record length cannot be checked, and returning here also keeps the division below
    // from dividing by zero. A file longer than expected is accepted.
    if (recordLength == 0 || size >= headerLength + count * recordLength) {
        return "";
    }
    if (size < headerLength) {
        return "the file ends inside its header";
    }
    // For example, header 100, records of 50 and count 4 need 300 bytes. A 230-byte file holds 2
    // complete records and 30 bytes of record 3.
    const uint64_t complete = (size - headerLength) / recordLength;
    const uint64_t partial = (size - headerLength) % recordLength;
    std::string text = "the file is cut short: its header counts " + std::to_string(count) + " records of " +
                       std::to_string(recordLength) + " bytes, the file holds " + std::to_string(complete) +
                       " complete records";
    if (partial != 0) {
        text += " and " + std::to_string(partial) + " bytes of record " + std::to_string(complete + 1);
    }
    return text;
}

// --- The factory -----------------------------------------------------------

CodeBaseSourceTableFactory::CodeBaseSourceTableFactory(std::string folder)
    : CodeBaseTableFactory(folder), m_staging(std::make_shared<SourceTableStaging>(std::move(folder))) {}

std::shared_ptr<CodeBaseTable> CodeBaseSourceTableFactory::CreateTable(CodeBaseEnvironment& environment,
                                                                       const std::string& name) const {
    // Every table from this factory gets the same staging object, so they share one scratch folder
    // and one set of staged names.
    std::shared_ptr<CodeBaseTable> table = CodeBaseTableFactory::CreateTable(environment, name);
    table->ReadAsSource(m_staging);
    return table;
}

// --- Failures of a staged copy ----------------------------------------------

std::string CodeBaseTable::NameSourceFiles(const std::string& text) const {
    // Text is returned unchanged when the table is not a source or no scratch folder exists yet.
    if (!m_source) {
        return text;
    }
    const std::string scratch = m_source->MadeScratchFolder();
    if (scratch.empty()) {
        return text;
    }
    const std::string from = scratch + "/";
    const std::string to = (std::filesystem::path(m_source->SourceFolder()) / "").string();
    std::string shown = text;
    // The search resumes after the inserted text, so a source path that contains the scratch path
    // is not replaced again.
    for (size_t at = shown.find(from); at != std::string::npos; at = shown.find(from, at + to.size())) {
        shown.replace(at, from.size(), to);
    }
    return shown;
}

void CodeBaseTable::ThrowEngineFailure(const xbase::EngineError& error) const {
    // A table counts as staged once its folder is no longer the source folder. Write failures keep
    // the copy's file and text, because the write happened there. Other errors are reported
    // against the source data file, with scratch paths rewritten.
    const bool staged = m_source && m_folder != m_source->SourceFolder();
    if (!staged || IsWriteFailureCode(error.Code())) {
        ThrowForEngineError(error, m_files.data, m_context->GetFreeSpaceProbe());
    }
    ThrowForEngineError(xbase::EngineError(error.Error(), NameSourceFiles(error.Detail())),
                        xbase::TableFiles::InFolder(m_source->SourceFolder(), m_name).data,
                        m_context->GetFreeSpaceProbe());
}

// --- Opening a source table ---------------------------------------------------

void CodeBaseTable::OpenAsSource(const TableStructure* structure, const TableStructureHistory* history) {
    // A table already staged in this run reopens its copy read-only with the structure's tags. No
    // checks or copying are repeated.
    if (m_source->IsStaged(m_name)) {
        m_folder = m_source->ScratchFolder();
        m_files = xbase::TableFiles::InFolder(m_folder, m_name);
        OpenFiles(structure, CodeBaseOpenMode::ReadOnly);
        PrepareTags(structure);
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(m_files.data, error)) {
        throw DatabaseEngineException("The source folder " + InQuotes(m_folder) + " has no table " + InQuotes(m_name) +
                                          " (no file " + m_files.data + ")",
                                      101);
    }
    // A journal left by an interrupted conversion needs a writable open to finish, so a read-only
    // source open refuses it instead.
    const std::string journal = tablefiles::JournalPath(m_folder, m_name);
    if (std::filesystem::exists(journal, error)) {
        throw DatabaseEngineException("Source table " + InQuotes(m_name) + " of " + InQuotes(m_folder) +
                                          " has a conversion that was cut short (" + journal +
                                          "); open it once with a command that may write there to finish it",
                                      101);
    }
    // The damage check runs before the engine opens the file, so a truncated source is reported in
    // terms of sizes and is never read.
    const std::string damage = DescribeDataFileDamage(m_files.data);
    if (!damage.empty()) {
        throw DatabaseEngineException("Source table file " + m_files.data + " is damaged: " + damage +
                                          "; nothing is read from it and it is left as it is",
                                      101);
    }
    OpenFiles(structure, CodeBaseOpenMode::ReadOnly);
    std::string why;
    try {
        PrepareTags(nullptr);
        // A different fingerprint with a history is accepted only if the history knows it, and it
        // is then staged for conversion. A matching fingerprint, or any fingerprint when there is
        // no history, is staged only when tags of the structure are missing. A differing
        // fingerprint with no history and with all tags present is read as it is.
        if (structure != nullptr) {
            const std::string fingerprint = ComputeTableFingerprint(*ReadStructure());
            const std::string wanted = ComputeTableFingerprint(*structure);
            if (fingerprint != wanted && history != nullptr) {
                if (!history->FindVersion(fingerprint)) {
                    throw DatabaseEngineException(InQuotes(m_name) + " table structure cannot be recognized. (" +
                                                      m_files.data + " has the structure " + fingerprint +
                                                      ", which no conversion to " + wanted + " starts from)",
                                                  502);
                }
                why = "is in the older structure " + fingerprint;
            } else if (!HasTagsOf(*structure)) {
                why = fingerprint == wanted ? "lacks tags of its structure"
                                            : "is in the structure " + fingerprint + " instead of " + wanted +
                                                  " and lacks tags of that structure";
            }
        }
    } catch (...) {
        // Whatever failed, the source is closed before the exception leaves, so no handle stays
        // open on it.
        CloseSourceQuietly(*this);
        throw;
    }
    if (why.empty()) {
        return;
    }
    // The source is closed before staging, because StageCopy copies its files and reopens the
    // table on the copy.
    CloseTable();
    LogRecordStart(LogLevel::Log) << "Source table " << InQuotes(m_name) << " of " << InQuotes(m_folder) << " " << why
                                  << ": it is changed on a copy, the source is left as it is";
    StageCopy(structure, history);
}

void CodeBaseTable::StageCopy(const TableStructure* structure, const TableStructureHistory* history) {
    const std::string sourceFolder = m_folder;
    const std::string scratch = m_source->ScratchFolder();
    // Copies the three component files. Any earlier copy is removed first, so a component the
    // source lacks is not left over from a previous staging.
    for (char suffix : {'d', 'e', 'x'}) {
        const std::string from = tablefiles::ComponentPath(sourceFolder, m_name, suffix);
        const std::string to = tablefiles::ComponentPath(scratch, m_name, suffix);
        std::error_code error;
        std::filesystem::remove(to, error);
        if (!std::filesystem::exists(from, error)) {
            continue;
        }
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            throw DatabaseEngineException("Unable to copy " + from + " to " + to + ": " + error.message(), 101);
        }
        // Errors from this call are not checked here. RestrictToOwner later reapplies the same
        // mode to every file in the scratch folder and throws on failure.
        std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, error);
    }
    // From here on the table points at the copy, which is what ThrowEngineFailure uses to detect
    // staging.
    m_folder = scratch;
    m_files = xbase::TableFiles::InFolder(m_folder, m_name);
    try {
        // Opened writable so the conversion and tag building can change the copy. It is then
        // closed so it can be reopened read-only below.
        OpenFiles(structure, CodeBaseOpenMode::ReadWrite);
        if (history != nullptr) {
            ConvertTableToActualStructure(*this, *structure, *history);
        }
        PrepareTags(structure);
        CloseTable();
    } catch (const OutOfDiskSpaceException&) {
        CloseSourceQuietly(*this);
        throw;
    } catch (const CodeBaseException& e) {
        CloseSourceQuietly(*this);
        // A duplicate key found while building a unique tag is reworded to name the source table.
        // Its original code is kept.
        if (e.Code() == static_cast<int32_t>(xbase::ErrorCode::DuplicateKey)) {
            throw CodeBaseException("Source table " + InQuotes(m_name) + " of " + InQuotes(sourceFolder) +
                                        " repeats a key that its structure holds unique, so it cannot be read: " +
                                        NameSourceFiles(e.what()),
                                    e.Code());
        }
        // With no history nothing was converted, so a failure here is reported as the source being
        // in a structure this program cannot convert. That gets code 502.
        if (history == nullptr && structure != nullptr) {
            throw DatabaseEngineException("Source table " + InQuotes(m_name) + " of " + InQuotes(sourceFolder) +
                                              " is not in the structure this program reads (" +
                                              ComputeTableFingerprint(*structure) +
                                              ") and no conversion to it is known: " + NameSourceFiles(e.what()),
                                          502);
        }
        // Other CodeBase failures keep their code and have scratch paths replaced by source paths.
        throw CodeBaseException(NameSourceFiles(e.what()), e.Code());
    } catch (const std::exception& e) {
        CloseSourceQuietly(*this);
        if (history == nullptr && structure != nullptr) {
            throw DatabaseEngineException("Source table " + InQuotes(m_name) + " of " + InQuotes(sourceFolder) +
                                              " is not in the structure this program reads (" +
                                              ComputeTableFingerprint(*structure) +
                                              ") and no conversion to it is known: " + NameSourceFiles(e.what()),
                                          502);
        }
        throw;
    }
    // The table is marked staged only after every step succeeded, so a failed staging is redone on
    // the next open. Conversion and tag files made on the copy are restricted to the owner first.
    RestrictToOwner(scratch);
    m_source->MarkStaged(m_name);
    OpenFiles(structure, CodeBaseOpenMode::ReadOnly);
    PrepareTags(structure);
}
