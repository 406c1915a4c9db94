#pragma once

#include <ostream>
#include <string>
#include <vector>

// One INI file in memory: the comments before the first section and the
// sections in file order, each with its keys, values and comments. Section
// names are unique, and key names within a section, under exact comparison.
class IniFile {
public:
    struct Section {
        std::vector<std::string> m_keys;
        std::vector<std::string> m_keyValues;  // parallel to m_keys
        std::vector<std::string> m_comments;
    };

    explicit IniFile(std::string path = std::string());

    const std::string& GetPath() const { return m_path; }
    int FindSection(const std::string& name) const;
    int FindKey(int sectionIndex, const std::string& key) const;
    int AddSection(const std::string& name);
    void AddHeaderComment(const std::string& text);
    bool AddSectionComment(const std::string& sectionName, const std::string& text);
    // Sets the value; a missing section or key is added only with create.
    bool SetValue(const std::string& section, const std::string& key, const std::string& value,
                  bool create);

    // Writes the whole content: ";" comments, "[section]", "key=value", an
    // empty line after each section; true when the stream did not fail.
    bool WriteTo(std::ostream& stream) const;

private:
    std::string m_path;
    std::vector<Section> m_sections;
    std::vector<std::string> m_sectionNames;  // parallel to m_sections
    std::vector<std::string> m_headerComments;
};
