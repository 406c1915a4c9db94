/*
 * Reads an import file whole and splits it into lines, splits a line into fields, and reports
 * failed lines on standard error. Read throws on a bad file, so a command that calls it first
 * fails before it logs in.
 */
#include "commands/cloud/ImportFileLines.h"

#include <iostream>
#include <sstream>

#include "base/Exception.h"
#include "core/logging/ILogger.h"
#include "core/logging/Logger.h"
#include "platform/BoundedFileRead.h"
#include "platform/SystemError.h"

namespace ImportFileLines {

namespace {

// Far above any real import; a device or a pipe in the file's place is no file.
constexpr uint64_t kImportFileLimit = 64ull << 20;

}  // namespace

std::vector<std::string> Read(const std::string& path) {
    std::string text;
    const platform::BoundedFileRead read = platform::ReadRegularFile(path, kImportFileLimit, text);
    if (!read.Succeeded()) {
        // A failure with outcome Missing is described by its errno text, and any other failure by
        // the read's own description against the limit.
        const std::string reason = read.outcome == platform::BoundedFileRead::Outcome::Missing
                                       ? platform::ErrnoText(read.errnoValue)
                                       : read.Describe(kImportFileLimit);
        throw SpecificException<105>("Failed to read file: " + path + " (" + reason + ")");
    }
    std::vector<std::string> lines;
    std::istringstream file(text);
    std::string line;
    // getline splits on '\n' only. A final line feed adds no empty line, but blank lines inside
    // the file are kept and later fail Split, having no delimiter.
    while (std::getline(file, line)) {
        // Turns "a|b\r" (from "a|b\r\n") into "a|b".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Names end at a NUL byte further on: what was imported would not be what the file says.
        if (line.find('\0') != std::string::npos) {
            throw SpecificException<105>("Failed to read file: " + path + " (line " + std::to_string(lines.size() + 1) +
                                         " holds a NUL byte)");
        }
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::vector<std::string>> Split(const std::string& line, const std::string& delimiter,
                                              size_t count) {
    // A line with no delimiter yields no record at all, not a record of one field.
    if (delimiter.empty() || line.find(delimiter) == std::string::npos) return std::nullopt;
    std::vector<std::string> fields;
    size_t start = 0;
    // Stops after count-1 fields so that the rest of the line, delimiters and all, becomes the
    // last field. With count 4, "a|b|c|d|e" gives "a", "b", "c" and "d|e", and "a|" gives "a" and
    // "".
    while (fields.size() + 1 < count) {
        const size_t at = line.find(delimiter, start);
        if (at == std::string::npos) break;
        fields.push_back(line.substr(start, at - start));
        start = at + delimiter.size();
    }
    fields.push_back(line.substr(start));
    return fields;
}

void ReportFailedLines(size_t failed, size_t total) {
    if (failed == 0) return;
    std::string where = "the program log lists them";
    // Asking the logger for its folder may throw; the general wording is then kept.
    try {
        where = "the log in \"" + DefaultLogger().GetLogFolder(GetProgramBaseName(), false) + "\" lists them";
    } catch (const std::exception&) {
        // no usable log folder: the general wording stays
    }
    // Prints, for example, "1 of 1 line failed" or "3 of 5 lines failed".
    std::cerr << "Warning: " << failed << " of " << total << (total == 1 ? " line" : " lines") << " failed; "
              << where << "." << std::endl;
}

}  // namespace ImportFileLines
