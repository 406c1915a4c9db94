#pragma once

#include <optional>
#include <string>
#include <vector>

// The import files of the cloud commands: text, one record a line.
namespace ImportFileLines {

// Every line of the file, without its line end (a carriage return before
// the line feed belongs to the line end); the empty text after a final
// line feed is no line. A file that cannot be opened or read whole, is not
// a regular file, exceeds 64 MiB or holds a NUL byte fails (105 "Failed to
// read file: PATH (reason)"), so that a command fails before it logs in
// rather than importing part of a file.
std::vector<std::string> Read(const std::string& path);

// The fields of a line between the occurrences of the delimiter, at most
// `count`, the last one running to the end of the line; none when the line
// holds no delimiter.
std::optional<std::vector<std::string>> Split(const std::string& line, const std::string& delimiter,
                                              size_t count);

// The import goes on past failed lines and succeeds; the operator still
// learns on standard error how many failed and where the log lists them.
// Nothing is written when no line failed.
void ReportFailedLines(size_t failed, size_t total);

}  // namespace ImportFileLines
