#include "core/config/LogTarget.h"

#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"
#include "core/config/LoggingSettings.h"

LogTarget::LogTarget(int32_t level)
    : level(level),
      programBaseName(GetProgramBaseName()),
      description(MakeLoggingStartText()),
      totalLogsLimit(50 * kMebibyte, 1),
      singleLogLimit(5 * kMebibyte, 1) {
    ApplyDebugDefaults();
}

void LogTarget::ApplyDebugDefaults() {
    if (level != LogLevel::Debug) return;
    totalLogsLimit = Fraction(500 * kMebibyte, 1);
    singleLogLimit = Fraction(50 * kMebibyte, 1);
}
