#include "commands/cloud/ImportFileLines.h"

#include <cerrno>
#include <fstream>

#include "app/base/Exception.h"
#include "platform/SystemError.h"

namespace ImportFileLines {

std::vector<std::string> Read(const std::string& path) {
    std::ifstream file(path);
    if (!file.is_open()) {
        const int error = errno;
        throw SpecificException<105>("Failed to read file: " + path + " (" + platform::ErrnoText(error) + ")");
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (file.bad() || !file.eof()) {
        throw SpecificException<105>("Failed to read file: " + path);
    }
    return lines;
}

std::optional<std::vector<std::string>> Split(const std::string& line, const std::string& delimiter,
                                              size_t count) {
    if (delimiter.empty() || line.find(delimiter) == std::string::npos) return std::nullopt;
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() + 1 < count) {
        const size_t at = line.find(delimiter, start);
        if (at == std::string::npos) break;
        fields.push_back(line.substr(start, at - start));
        start = at + delimiter.size();
    }
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace ImportFileLines
