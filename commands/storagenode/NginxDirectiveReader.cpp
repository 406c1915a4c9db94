#include "commands/storagenode/NginxDirectiveReader.h"

#include <sstream>

namespace {

constexpr const char* kDirectiveBlanks = " \t\r\n";

std::string TrimDirectiveLine(const std::string& line) {
    const size_t first = line.find_first_not_of(kDirectiveBlanks);
    if (first == std::string::npos) return std::string();
    const size_t last = line.find_last_not_of(kDirectiveBlanks);
    return line.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> SplitNginxParameters(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (const char c : text) {
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        if (c == '#' || c == ';') break;
        if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

bool FindNginxDirective(const std::string& configText, const std::string& name,
                        std::vector<std::string>& parameters) {
    std::istringstream lines(configText);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string trimmed = TrimDirectiveLine(line);
        if (trimmed.compare(0, name.size(), name) != 0) continue;
        // The whole first word: "client_body_temp_path_x" is another directive.
        if (trimmed.size() > name.size() && trimmed[name.size()] != ' ' &&
            trimmed[name.size()] != '\t' && trimmed[name.size()] != ';') {
            continue;
        }
        parameters = SplitNginxParameters(trimmed.substr(name.size()));
        return true;
    }
    return false;
}
