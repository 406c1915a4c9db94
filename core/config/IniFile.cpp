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

namespace {

const char kIniLogPrefix[] = "[IniFile] ";
const char kBlanks[] = " \t\r\n";

std::string TrimBlanks(const std::string& text) { return Trim(text, kBlanks); }

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

bool IniFile::Load() {
    m_loadFoundNoSection = false;
    std::ifstream file(m_path, std::ios::binary);
    if (!file.is_open()) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        return false;
    }
    return Parse(content.str());
}

bool IniFile::Parse(const std::string& content) {
    std::string currentSection;
    size_t start = 0;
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
        if (line.empty()) {
            continue;
        }
        const signed char first = static_cast<signed char>(line[0]);
        if (first < 0 || !std::isprint(static_cast<unsigned char>(first))) {
            std::cout << "Failing on char " << static_cast<int>(first) << std::endl;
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
    for (const std::string& comment : m_headerComments) {
        if (HasLineBreak(comment)) {
            return false;
        }
    }
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (HasLineBreak(m_sectionNames[i])) {
            return false;
        }
        for (const std::string& text : m_sections[i].m_comments) {
            if (HasLineBreak(text)) {
                return false;
            }
        }
        for (size_t k = 0; k < m_sections[i].m_keys.size(); ++k) {
            if (HasLineBreak(m_sections[i].m_keys[k]) || HasLineBreak(m_sections[i].m_keyValues[k])) {
                LogRecordStart(LogLevel::Warning) << kIniLogPrefix << "Refused to save a line break in key "
                                                  << "of section [" << m_sectionNames[i] << "]";
                return false;
            }
        }
    }

    const std::filesystem::path path(m_path);
    std::string folder = path.parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    ScopedTemporaryFile temporary(folder, path.filename().string());
    const std::string& temporaryPath = temporary.GetPathText();
    if (temporaryPath.empty()) {
        return false;
    }
    {
        std::ofstream stream(temporaryPath, std::ios::binary | std::ios::trunc);
        if (!stream.is_open()) {
            return false;
        }
        stream << ToText();
        stream.flush();
        if (stream.fail() || stream.bad()) {
            return false;
        }
    }
    try {
        if (!FileSystemHelper::Exists(m_path)) {
            // ReplaceFile keeps an existing file's mode; a new one gets ours.
            std::filesystem::permissions(temporaryPath,
                                         static_cast<std::filesystem::perms>(m_newFileMode),
                                         std::filesystem::perm_options::replace);
        }
        FileSystemHelper::ReplaceFile(m_path, temporaryPath);
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << kIniLogPrefix << "Unable to rename temp file to ini file: "
                                          << failure.what();
        return false;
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
        target.m_keys.push_back(key);
        target.m_keyValues.push_back(value);
        return true;
    }
    target.m_keyValues[keyIndex] = value;
    return true;
}

int IniFile::FindSection(const std::string& name) const {
    for (size_t i = 0; i < m_sectionNames.size(); ++i) {
        if (m_sectionNames[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int IniFile::FindKey(int sectionIndex, const std::string& key) const {
    if (sectionIndex < 0 || sectionIndex >= GetSectionCount()) {
        return -1;
    }
    const std::vector<std::string>& keys = m_sections[sectionIndex].m_keys;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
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
