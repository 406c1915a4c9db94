#include "core/logging/LogLine.h"

#include <iomanip>
#include <sstream>

#include "base/PrintableText.h"
#include "core/logging/LogLevel.h"

void WriteLogLine(std::ostream& stream, const platform::LocalDateTime& time, int32_t level,
                  int64_t threadId, const std::string& text) {
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << std::setfill('0') << '[' << time.year << '-' << std::setw(2) << time.month << '-'
         << std::setw(2) << time.day << ' ' << std::setw(2) << time.hour << ':' << std::setw(2)
         << time.minute << ':' << std::setw(2) << time.second;
    if (time.microsecond != 0) {
        line << '.' << std::setw(6) << time.microsecond;
    }
    line << "] [" << LogLevelLetter(level) << "] [" << std::setw(5) << threadId << "] "
         << WithoutControlBytes(text) << '\n';
    // One insertion, so the line reaches the stream's buffer in one piece.
    stream << line.str();
}

std::string FormatLogLine(const platform::LocalDateTime& time, int32_t level, int64_t threadId,
                          const std::string& text) {
    std::ostringstream stream;
    WriteLogLine(stream, time, level, threadId, text);
    return stream.str();
}
