#include "core/config/IniFile.h"

#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/ScopedTemporaryFile.h"
#include "core/util/TextUtilities.h"
#include "platform/BoundedFileRead.h"
#include "platform/Clock.h"
#include "platform/FileHandle.h"
#include "platform/FileLock.h"
#include "platform/Files.h"

namespace {

const char kIniLogPrefix[] = "[IniFile] ";
const char kBlanks[] = " \t\r\n";

std::string TrimBlanks(const std::string& text) { return Trim(text, kBlanks); }

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

constexpr int64_t kIniStaleTemporaryAge = 60;  // seconds
constexpr std::chrono::milliseconds kIniLockTimeout{30000};

// The names ScopedTemporaryFile gives the temporary files of a save: the
// first three characters of the file name, six more, ".TMP".
bool IsIniTemporaryName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + 10 && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - 4, 4, ".TMP") == 0;
}

void RemoveStaleIniTemporaries(const std::string& folder, const std::string& fileName) {
    const std::string prefix = fileName.substr(0, 3);
    std::vector<platform::FolderEntry> entries;
    if (platform::ListFolder(folder, entries).Failed()) return;
    const int64_t now = platform::UtcMicrosecondsNow() / 1000000;
    for (const platform::FolderEntry& entry : entries) {
        // Younger ones may belong to a save of another file with the same
        // first letters that is still under way.
        if (!entry.isRegularFile || entry.isSymbolicLink || !IsIniTemporaryName(entry.name, prefix) ||
            now - entry.lastWriteTime < kIniStaleTemporaryAge) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(folder) / entry.name, ignored);
    }
}

}  // namespace

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

bool IniFile::Fail(const std::string& why) {
    m_failure = why;
    return false;
}

std::string IniFile::CheckName(const std::string& name) {
    if (name.empty()) return "is empty";
    if (static_cast<unsigned char>(name[0]) >= 0x80) {
        return "starts with a character outside ASCII";
    }
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return "holds a control character";
    }
    if (name.front() == ' ' || name.back() == ' ') return "starts or ends with a blank";
    // The reader splits lines at these, so such a name would come back as
    // another key, a section header or a comment.
    const size_t special = name.find_first_of("=[];#");
    if (special != std::string::npos) return std::string("holds \"") + name[special] + "\"";
    return std::string();
}

bool IniFile::Load() {
    m_loadFoundNoSection = false;
    m_failure.clear();
    std::string content;
    const platform::BoundedFileRead read = platform::ReadRegularFile(m_path, kMaxFileSize, content);
    if (read.outcome == platform::BoundedFileRead::Outcome::Missing) {
        return false;  // callers name the missing file themselves
    }
    if (!read.Succeeded()) {
        return Fail(read.Describe(kMaxFileSize));
    }
    if (!Parse(content)) {
        return Fail(m_loadFoundNoSection ? "it holds no section" : "it is not in INI format");
    }
    return true;
}

bool IniFile::LockForUpdate() {
    const std::string lockPath = ResolveWritePath() + ".lock";
    auto lock = std::make_unique<platform::FileLock>();
    const platform::SystemError error = lock->Acquire(lockPath, kIniLockTimeout);
    if (error.Failed()) {
        return Fail("cannot lock \"" + lockPath + "\": " +
                    (error.code == platform::Win32Error::LockViolation ? std::string("another update holds it")
                                                                        : platform::ErrnoText(error.errnoValue)));
    }
    m_lock = std::move(lock);
    return true;
}

void IniFile::Unlock() { m_lock.reset(); }

std::string IniFile::ResolveWritePath() const {
    std::error_code error;
    if (!std::filesystem::is_symlink(m_path, error)) return m_path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(m_path, error);
    return error ? m_path : target.string();
}

bool IniFile::Parse(const std::string& content) {
    std::string currentSection;
    size_t start = 0;
    size_t lineNumber = 0;
    // Editors on other systems put a byte-order mark in front.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3;
    }
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        const std::string line = TrimBlanks(content.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty()) {
            continue;
        }
        const signed char first = static_cast<signed char>(line[0]);
        if (first < 0 || !std::isprint(static_cast<unsigned char>(first))) {
            // Never on standard output: that belongs to the command reading the
            // file. The file and line let the operator find the byte.
            const std::string where = " in line " + std::to_string(lineNumber) + " of " + m_path;
            LogRecordStart(LogLevel::Error) << kIniLogPrefix << "Failing on char " << static_cast<int>(first) << where;
            std::cerr << "Failing on char " << static_cast<int>(first) << where << std::endl;
            return false;
        }
        const size_t n = line.find_first_of(";#[=");
        if (n == std::string::npos) {
            continue;
        }
        if (line[n] == ';' || line[n] == '#') {
            const std::string text = line.substr(n + 1);
            if (m_sections.empty()) {
                AddHeaderComment(text);
            } else {
                AddSectionComment(currentSection, text);
            }
        } else if (line[n] == '=') {
            SetValue(currentSection, TrimBlanks(line.substr(0, n)), TrimBlanks(line.substr(n + 1)), true);
        } else {
            const size_t close = line.rfind(']');
            if (close == std::string::npos || close <= n) {
                continue;
            }
            currentSection = line.substr(n + 1, close - n - 1);
            if (FindSection(currentSection) < 0) {
                AddSection(currentSection);
            }
        }
    }
    m_loadFoundNoSection = m_sections.empty();
    return !m_sections.empty();
}

std::string IniFile::ToText() const {
    std::string text;
    for (const std::string& comment : m_headerComments) {
        text += ";" + comment + "\n";
    }
    if (!m_headerComments.empty()) {
        text += "\n";
    }
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section& section = m_sections[i];
        text += "[" + m_sectionNames[i] + "]\n";
        for (const std::string& comment : section.m_comments) {
            text += ";" + comment + "\n";
        }
        for (size_t k = 0; k < section.m_keys.size(); ++k) {
            text += section.m_keys[k] + "=" + section.m_keyValues[k] + "\n";
        }
        text += "\n";
    }
    return text;
}

bool IniFile::WriteTo(std::ostream& stream) const {
    stream << ToText();
    stream.flush();
    return !stream.fail() && !stream.bad();
}

bool IniFile::Save() {
    m_failure.clear();
    for (const std::string& comment : m_headerComments) {
        if (HasLineBreak(comment)) {
            return Fail("a comment holds a line break");
        }
    }
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (HasLineBreak(m_sectionNames[i])) {
            return Fail("a section name holds a line break");
        }
        for (const std::string& text : m_sections[i].m_comments) {
            if (HasLineBreak(text)) {
                return Fail("a comment holds a line break");
            }
        }
        for (size_t k = 0; k < m_sections[i].m_keys.size(); ++k) {
            if (HasLineBreak(m_sections[i].m_keys[k]) || HasLineBreak(m_sections[i].m_keyValues[k])) {
                LogRecordStart(LogLevel::Warning) << kIniLogPrefix << "Refused to save a line break in key "
                                                  << "of section [" << m_sectionNames[i] << "]";
                return Fail("a key or value holds a line break");
            }
        }
    }

    // Written through a link to its target: replacing the link itself
    // would leave the target, which other readers see, with the old text.
    const std::string writePath = ResolveWritePath();
    const std::filesystem::path path(writePath);
    platform::FileStatus status;
    const bool exists = !platform::StatPath(writePath, status).Failed();
    if (exists && (status.mode & 0222) == 0) {
        return Fail("the file is read-only");
    }
    std::string folder = path.parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    RemoveStaleIniTemporaries(folder, path.filename().string());
    ScopedTemporaryFile temporary(folder, path.filename().string());
    const std::string& temporaryPath = temporary.GetPathText();
    if (temporaryPath.empty()) {
        return Fail("cannot create a temporary file in \"" + folder + "\"");
    }
    {
        std::ofstream stream(temporaryPath, std::ios::binary | std::ios::trunc);
        if (!stream.is_open()) {
            return Fail("cannot open the temporary file \"" + temporaryPath + "\"");
        }
        stream << ToText();
        stream.flush();
        if (stream.fail() || stream.bad()) {
            return Fail("cannot write the temporary file \"" + temporaryPath + "\"");
        }
    }
    try {
        if (!exists) {
            // ReplaceFile keeps an existing file's mode; a new one gets ours.
            std::filesystem::permissions(temporaryPath,
                                         static_cast<std::filesystem::perms>(m_newFileMode),
                                         std::filesystem::perm_options::replace);
        }
        FileSystemHelper::ReplaceFile(writePath, temporaryPath);
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << kIniLogPrefix << "Unable to rename temp file to ini file: "
                                          << failure.what();
        return Fail(failure.what());
    }
    return true;
}

std::string IniFile::GetValue(const std::string& section, const std::string& key,
                              const std::string& defaultValue) const {
    const int sectionIndex = FindSection(section);
    return GetValueAt(sectionIndex, FindKey(sectionIndex, key), defaultValue);
}

std::string IniFile::GetValueAt(int sectionIndex, int keyIndex,
                                const std::string& defaultValue) const {
    if (sectionIndex < 0 || sectionIndex >= GetSectionCount()) {
        return defaultValue;
    }
    const Section& section = m_sections[sectionIndex];
    if (keyIndex < 0 || keyIndex >= static_cast<int>(section.m_keys.size())) {
        return defaultValue;
    }
    return section.m_keyValues[keyIndex];
}

bool IniFile::SetValue(const std::string& section, const std::string& key,
                       const std::string& value, bool create) {
    int sectionIndex = FindSection(section);
    if (sectionIndex < 0) {
        if (!create) {
            return false;
        }
        sectionIndex = AddSection(section);
    }
    Section& target = m_sections[sectionIndex];
    const int keyIndex = FindKey(sectionIndex, key);
    if (keyIndex < 0) {
        if (!create) {
            return false;
        }
        target.m_keyIndex.emplace(key, static_cast<int>(target.m_keys.size()));
        target.m_keys.push_back(key);
        target.m_keyValues.push_back(value);
        return true;
    }
    target.m_keyValues[keyIndex] = value;
    return true;
}

int IniFile::FindSection(const std::string& name) const {
    const auto found = m_sectionIndex.find(name);
    return found == m_sectionIndex.end() ? -1 : found->second;
}

int IniFile::FindKey(int sectionIndex, const std::string& key) const {
    if (sectionIndex < 0 || sectionIndex >= GetSectionCount()) {
        return -1;
    }
    const std::unordered_map<std::string, int>& index = m_sections[sectionIndex].m_keyIndex;
    const auto found = index.find(key);
    return found == index.end() ? -1 : found->second;
}

const std::string& IniFile::GetSectionNameAt(int sectionIndex) const {
    static const std::string empty;
    if (sectionIndex < 0 || sectionIndex >= GetSectionCount()) {
        return empty;
    }
    return m_sectionNames[sectionIndex];
}

int IniFile::GetKeyCount(const std::string& section) const {
    const int sectionIndex = FindSection(section);
    return sectionIndex < 0 ? 0 : static_cast<int>(m_sections[sectionIndex].m_keys.size());
}

std::string IniFile::GetKeyNameAt(const std::string& section, int keyIndex) const {
    return GetKeyNameAt(FindSection(section), keyIndex);
}

std::string IniFile::GetKeyNameAt(int sectionIndex, int keyIndex) const {
    if (sectionIndex < 0 || sectionIndex >= GetSectionCount()) {
        return std::string();
    }
    const std::vector<std::string>& keys = m_sections[sectionIndex].m_keys;
    if (keyIndex < 0 || keyIndex >= static_cast<int>(keys.size())) {
        return std::string();
    }
    return keys[keyIndex];
}

int IniFile::AddSection(const std::string& name) {
    m_sectionIndex.emplace(name, static_cast<int>(m_sectionNames.size()));
    m_sectionNames.push_back(name);
    m_sections.emplace_back();
    return static_cast<int>(m_sections.size()) - 1;
}

void IniFile::AddHeaderComment(const std::string& text) {
    m_headerComments.push_back(text);
}

bool IniFile::AddSectionComment(const std::string& section, const std::string& text) {
    return AddSectionComment(FindSection(section), text);
}

bool IniFile::AddSectionComment(int sectionIndex, const std::string& text) {
    if (sectionIndex < 0 || sectionIndex >= GetSectionCount()) {
        return false;
    }
    m_sections[sectionIndex].m_comments.push_back(text);
    return true;
}
