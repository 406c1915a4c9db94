#include "core/logging/ConsoleInterrupt.h"

#include "core/logging/LogRecord.h"
#include "core/logging/SignalSupport.h"

bool OnConsoleInterrupt(Signal::Enum /*signal*/) {
    LogRecordStart(LogLevel::Log) << "Process interrupted by user.";
    return SignalSupport::RaiseSignal(Signal::ABRT);
}
