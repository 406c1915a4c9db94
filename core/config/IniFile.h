#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class FileLock;
}

// One INI file in memory: sections in file order with their keys, values and
// comments, and the comments before the first section. Saving writes the
// canonical form (";" comments under each header, "key=value", one empty
// line after each section, LF line ends) through a temporary file in the
// same folder that then replaces the file atomically, keeping its mode.
// A path that is a symbolic link is written through to the link's target.
// Look-ups take constant time on average. Not shared between threads.
class IniFile {
public:
    // The most a file may hold: a configuration file is small, and a
    // device or runaway file must not be read without end.
    static constexpr uint64_t kMaxFileSize = 8 * 1024 * 1024;

    explicit IniFile(std::string path = std::string());
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;

    const std::string& GetPath() const { return m_path; }

    // False when the file cannot be opened, is no regular file or larger
    // than kMaxFileSize, a line starts with an unprintable character (a
    // UTF-8 byte-order mark at the very start is skipped), or the file holds
    // no section.
    bool Load();
    // Why the last Load or Save failed, for error texts; empty when unknown.
    const std::string& GetFailure() const { return m_failure; }
    // Why the last Load returned false: the file held no section (nothing
    // was lost by reading it) or it could not be read whole.
    bool LoadFoundNoSection() const { return m_loadFoundNoSection; }
    // False when the file could not be written; it is then left as it was.
    // A key, value, section name or comment holding a line break is
    // refused (it would add lines of its own), and so is a file without any
    // write permission. Temporary files that an interrupted save of this
    // file left behind (older than a minute) are removed.
    bool Save();

    // Serialises the processes that update this file: an exclusive lock on
    // "<file>.lock" beside the file (its link target for a link), waited
    // for up to 30 seconds and held until Unlock or the object's end. Take
    // it before Load, so that no update is lost between Load and Save.
    // False (with GetFailure) when it cannot be had.
    bool LockForUpdate();
    void Unlock();

    // Empty when `name` can be stored as a section or key name and read
    // back as the same name; otherwise why not ("holds \"=\"").
    static std::string CheckName(const std::string& name);

    std::string GetValue(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
    std::string GetValueAt(int sectionIndex, int keyIndex, const std::string& defaultValue) const;
    bool SetValue(const std::string& section, const std::string& key, const std::string& value,
                  bool create);

    int FindSection(const std::string& name) const;
    int FindKey(int sectionIndex, const std::string& key) const;
    int GetSectionCount() const { return static_cast<int>(m_sectionNames.size()); }
    const std::string& GetSectionNameAt(int sectionIndex) const;
    int GetKeyCount(const std::string& section) const;
    std::string GetKeyNameAt(const std::string& section, int keyIndex) const;
    std::string GetKeyNameAt(int sectionIndex, int keyIndex) const;
    int AddSection(const std::string& name);
    void AddHeaderComment(const std::string& text);
    bool AddSectionComment(const std::string& section, const std::string& text);
    bool AddSectionComment(int sectionIndex, const std::string& text);

    // Mode of a file that Save creates (an existing file keeps its own).
    void SetNewFileMode(unsigned mode) { m_newFileMode = mode; }
    // The canonical text that Save writes.
    std::string ToText() const;
    // Writes ToText(); true when the stream did not fail.
    bool WriteTo(std::ostream& stream) const;

private:
    struct Section {
        std::vector<std::string> m_keys;
        std::vector<std::string> m_keyValues;
        std::vector<std::string> m_comments;
        std::unordered_map<std::string, int> m_keyIndex;  // first key of each name
    };

    bool Parse(const std::string& content);
    // m_path, or the target of the symbolic link that m_path is.
    std::string ResolveWritePath() const;
    bool Fail(const std::string& why);

    std::string m_path;
    std::vector<Section> m_sections;
    std::vector<std::string> m_sectionNames;
    std::unordered_map<std::string, int> m_sectionIndex;  // first section of each name
    std::vector<std::string> m_headerComments;
    unsigned m_newFileMode = 0644;
    bool m_loadFoundNoSection = false;
    std::string m_failure;
    std::unique_ptr<platform::FileLock> m_lock;
};
