#include "core/config/IniFile.h"

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

int IniFile::FindSection(const std::string& name) const {
    for (size_t i = 0; i < m_sectionNames.size(); ++i) {
        if (m_sectionNames[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int IniFile::FindKey(int sectionIndex, const std::string& key) const {
    if (sectionIndex < 0 || static_cast<size_t>(sectionIndex) >= m_sections.size()) {
        return -1;
    }
    const std::vector<std::string>& keys = m_sections[static_cast<size_t>(sectionIndex)].m_keys;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int IniFile::AddSection(const std::string& name) {
    m_sectionNames.push_back(name);
    m_sections.emplace_back();
    return static_cast<int>(m_sections.size() - 1);
}

void IniFile::AddHeaderComment(const std::string& text) { m_headerComments.push_back(text); }

bool IniFile::AddSectionComment(const std::string& sectionName, const std::string& text) {
    const int index = FindSection(sectionName);
    if (index < 0) {
        return false;
    }
    m_sections[static_cast<size_t>(index)].m_comments.push_back(text);
    return true;
}

bool IniFile::SetValue(const std::string& section, const std::string& key, const std::string& value,
                       bool create) {
    int sectionIndex = FindSection(section);
    if (sectionIndex < 0) {
        if (!create) {
            return false;
        }
        sectionIndex = AddSection(section);
    }
    Section& target = m_sections[static_cast<size_t>(sectionIndex)];
    const int keyIndex = FindKey(sectionIndex, key);
    if (keyIndex < 0) {
        if (!create) {
            return false;
        }
        target.m_keys.push_back(key);
        target.m_keyValues.push_back(value);
        return true;
    }
    target.m_keyValues[static_cast<size_t>(keyIndex)] = value;
    return true;
}

bool IniFile::WriteTo(std::ostream& stream) const {
    // Every line ends with the stream's own line end, and is flushed.
    for (const std::string& comment : m_headerComments) {
        stream << ";" << comment << std::endl;
    }
    if (!m_headerComments.empty()) {
        stream << std::endl;
    }
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section& section = m_sections[i];
        stream << "[" << m_sectionNames[i] << "]" << std::endl;
        for (const std::string& comment : section.m_comments) {
            stream << ";" << comment << std::endl;
        }
        for (size_t k = 0; k < section.m_keys.size(); ++k) {
            stream << section.m_keys[k] << "=" << section.m_keyValues[k] << std::endl;
        }
        stream << std::endl;
    }
    return !stream.fail() && !stream.bad();
}
