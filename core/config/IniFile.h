#pragma once

#include <ostream>
#include <string>
#include <vector>

// One INI file in memory: sections in file order with their keys, values and
// comments, and the comments before the first section. Saving writes the
// canonical form (";" comments under each header, "key=value", one empty
// line after each section, LF line ends) through a temporary file in the
// same folder that then replaces the file atomically, keeping its mode.
// Not shared between threads.
class IniFile {
public:
    explicit IniFile(std::string path = std::string());

    const std::string& GetPath() const { return m_path; }

    // False when the file cannot be opened, a line starts with an
    // unprintable character (a UTF-8 byte-order mark at the very start is
    // skipped), or the file holds no section.
    bool Load();
    // Why the last Load returned false: the file held no section (nothing
    // was lost by reading it) or it could not be read whole.
    bool LoadFoundNoSection() const { return m_loadFoundNoSection; }
    // False when the file could not be written; it is then left as it was.
    // A key, value, section name or comment holding a line break is
    // refused (it would add lines of its own).
    bool Save();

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
    };

    bool Parse(const std::string& content);

    std::string m_path;
    std::vector<Section> m_sections;
    std::vector<std::string> m_sectionNames;
    std::vector<std::string> m_headerComments;
    unsigned m_newFileMode = 0644;
    bool m_loadFoundNoSection = false;
};
