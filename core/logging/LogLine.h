#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/Clock.h"

// Writes one log line: "[2019-07-15 10:22:33.012345] [W] [04212] text\n".
// The microseconds appear only when they are not 0; the thread identifier
// has at least five digits; every CR and LF of the text becomes a blank,
// so a record always stays one line, and every other control byte but the
// tab becomes "?", so that text a peer sent cannot steer a terminal that
// shows the log.
void WriteLogLine(std::ostream& stream, const platform::LocalDateTime& time, int32_t level,
                  int64_t threadId, const std::string& text);

// The same line as a text.
std::string FormatLogLine(const platform::LocalDateTime& time, int32_t level, int64_t threadId,
                          const std::string& text);
