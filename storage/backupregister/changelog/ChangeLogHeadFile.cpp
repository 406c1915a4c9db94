/*
 * Keeps the change-log heads of one database kind in a one-line local file, holding one head and
 * one revision per role. Index 0 is normal mode and index 1 reserve mode, chosen from the settings
 * on each call. The line is a format number, a colon and a scrambled payload: format 2 holds four
 * numbers, and format 1 only the two heads, whose revisions are read as 1. Load logs any
 * std::exception and returns default heads, which GetHead turns into start values. SetHead reads
 * both roles, replaces the current one and writes through a temporary file and a rename.
 */
#include "storage/backupregister/changelog/ChangeLogHeadFile.h"

#include <charconv>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/MessageStream.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/Scrambler.h"
#include "core/util/TextUtilities.h"
#include "db/DatabaseKind.h"
#include "storage/backupregister/changelog/ChangeLogExceptions.h"

namespace DbChangeLog {

namespace {

constexpr const char* kHeadKeeperPrefix = "[BackupRegisterChangeLogHeadKeeper] ";
constexpr const char* kBlanks = " \t\r\n";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Long texts keep their first and last 48 characters.
std::string ShortenedEscaped(const std::string& text) {
    // The cut applies only above 100 characters: a 150-character text becomes 48 + 2 + 48 = 98
    // characters before escaping.
    const std::string shortened = text.size() > 100 ? text.substr(0, 48) + ".." + text.substr(text.size() - 48) : text;
    return EscapeString(shortened);
}

template <typename T>
bool ParseDecimal(const std::string& text, T& value) {
    // The whole text must be consumed and fit in T: "12x" fails on the leftover character, and a
    // value too large for T fails as out of range.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// An unspecified head stands for the start of the log: minimum revision and minimum change id.
ChangeLogHead OrStart(const ChangeLogHead& head) {
    return head.IsSpecified() ? head : ChangeLogHead{Constants::MinRevision, Constants::MinChangeId};
}

}  // namespace

std::string ComposeHeadFileLine(const ChangeLogHead& normal, const ChangeLogHead& reserve) {
    const ChangeLogHead first = OrStart(normal);
    const ChangeLogHead second = OrStart(reserve);
    std::ostringstream plain;
    // Both heads come first, then both revisions: heads 42 and 7 with revisions 3 and 1 give
    // 42:7:3:1 before scrambling, written as format 2 with a trailing newline.
    plain << first.Head << ':' << second.Head << ':' << first.Revision << ':' << second.Revision;
    Scrambler scrambler;
    return "2:" + scrambler.Scramble(plain.str()) + "\n";
}

BackupRegisterChangeLogHeadKeeper::BackupRegisterChangeLogHeadKeeper(int32_t databaseKind,
                                                                     const LocalSettings& settings)
    : m_settings(settings) {
    // One file per database kind in the local database storage folder, named after the kind with
    // the .db-head suffix.
    m_path = settings.GetPathToLocalDatabaseStorage(false) + "/" + db::DatabaseKindToString(databaseKind) + ".db-head";
}

// Exception messages carry only this file name; log records carry the full path.
std::string BackupRegisterChangeLogHeadKeeper::Leaf() const {
    const size_t slash = m_path.rfind('/');
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

int BackupRegisterChangeLogHeadKeeper::CurrentRoleIndex() const { return m_settings.IsInReserveMode() ? 1 : 0; }

BackupRegisterChangeLogHeadKeeper::Heads BackupRegisterChangeLogHeadKeeper::LoadOrThrow() {
    LogRecordStart(LogLevel::Debug) << kHeadKeeperPrefix << "Loading change log head from " << Quoted(m_path);
    Heads heads;
    std::ifstream file(m_path, std::ios::binary);
    std::string content;
    if (file) {
        std::ostringstream bytes;
        bytes << file.rdbuf();
        content = bytes.str();
    }
    // A file that cannot be opened counts as absent only when it does not exist; an existing but
    // unreadable file throws.
    if (!file || file.bad()) {
        if (FileSystemHelper::Exists(m_path)) {
            throw Exception((MessageStream() << "Unable to load change log head file " << Quoted(Leaf())).GetText());
        }
        return heads;
    }
    const std::string line = Trim(content, kBlanks);
    static const std::regex linePattern("([0-9]+):([0-9a-fA-F]+)");
    std::smatch match;
    // Surrounding blanks are trimmed first, so an empty file trims to nothing and is reported as
    // malformed.
    if (!std::regex_match(line, match, linePattern)) {
        throw Exception((MessageStream() << "Change log head file " << Quoted(Leaf())
                                         << " is malformed: " << Quoted(ShortenedEscaped(line)))
                            .GetText());
    }
    uint64_t format = 0;
    const bool formatRead = ParseDecimal(match[1].str(), format);
    Scrambler scrambler;
    std::string plain = scrambler.Unscramble(match[2].str(), nullptr);
    if (formatRead && format == 1) {
        // Appending two revisions of 1 lets a format 1 payload of two heads pass the same
        // four-number pattern.
        plain += ":1:1";
    } else if (!formatRead || format != 2) {
        throw Exception((MessageStream() << "Change log head file " << Quoted(Leaf()) << " has unsupported format #"
                                         << match[1].str())
                            .GetText());
    }
    // Each number must be positive with no leading zero: heads up to 19 digits, revisions up to
    // 10.
    static const std::regex plainPattern(
        "([1-9][0-9]{0,18}):([1-9][0-9]{0,18}):([1-9][0-9]{0,9}):([1-9][0-9]{0,9})");
    std::smatch numbers;
    bool valid = std::regex_match(plain, numbers, plainPattern);
    // The pattern admits numbers beyond what the heads can hold.
    valid = valid && ParseDecimal(numbers[1].str(), heads.roles[0].Head) &&
            ParseDecimal(numbers[2].str(), heads.roles[1].Head) &&
            ParseDecimal(numbers[3].str(), heads.roles[0].Revision) &&
            ParseDecimal(numbers[4].str(), heads.roles[1].Revision);
    if (!valid) {
        throw Exception((MessageStream() << "Change log head file " << Quoted(Leaf())
                                         << " payload is malformed: " << Quoted(ShortenedEscaped(plain)))
                            .GetText());
    }
    return heads;
}

// Any std::exception is logged as a warning and an error, and default heads are returned, which
// GetHead then reads as the start.
BackupRegisterChangeLogHeadKeeper::Heads BackupRegisterChangeLogHeadKeeper::Load() {
    try {
        return LoadOrThrow();
    } catch (const std::exception& error) {
        LogRecordStart(LogLevel::Warning) << kHeadKeeperPrefix << "The change log head file " << Quoted(m_path)
                                          << " cannot be used";
        LogRecordStart(LogLevel::Error) << kHeadKeeperPrefix << "Faking both heads to be at " << 1 << ": " << error.what();
        return Heads{};
    }
}

ChangeLogHead BackupRegisterChangeLogHeadKeeper::GetHead() { return OrStart(Load().roles[CurrentRoleIndex()]); }

// Read, change, write: the other role is carried over from the file, so after a load failure it is
// written back as start values.
void BackupRegisterChangeLogHeadKeeper::SetHead(const ChangeLogHead& head) {
    QUINDLE_ASSERT(head.IsSpecified());
    Heads heads = Load();
    heads.roles[CurrentRoleIndex()] = head;
    Save(heads);
}

void BackupRegisterChangeLogHeadKeeper::Save(const Heads& heads) {
    LogRecordStart(LogLevel::Debug) << kHeadKeeperPrefix << "Saving change log head to " << Quoted(m_path);
    const std::string line = ComposeHeadFileLine(heads.roles[0], heads.roles[1]);
    const std::string newPath = m_path + ".new";
    {
        // The line goes to a sibling .new file first; a failed write throws before the rename,
        // leaving the existing head file untouched.
        std::ofstream file(newPath, std::ios::binary | std::ios::trunc);
        file << line;
        file.flush();
        if (!file) {
            throw Exception(
                (MessageStream() << "Unable to save new change log head file " << Quoted(Leaf())).GetText());
        }
    }
    // Flushed and renamed over the old file in one step, so a crash leaves
    // the old head or the new one, never no file at all.
    try {
        FileSystemHelper::RenameReplacing(newPath, m_path);
    } catch (const std::exception& error) {
        throw Exception((MessageStream() << "Unable to replace old change log head file " << Quoted(Leaf()) << ": "
                                         << error.what())
                            .GetText());
    }
}

}  // namespace DbChangeLog
