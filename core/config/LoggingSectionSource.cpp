#include "core/config/LoggingSectionSource.h"

LoggingSection ReadLoggingSectionValues(const std::string& /*configurationFilePath*/) {
    return LoggingSection();
}
