#include "commands/storagenode/GetBrandingValueCommand.h"

using Record = GetBrandingValueCommandArguments;

GetBrandingValueCommand::GetBrandingValueCommand() {
    CommandLine::AddStringArgument(m_arguments, "key", &Record::key).ValueName("<STRING>");
}

std::string GetBrandingValueCommand::Description(bool) const {
    return "Get branding config value.";
}

void GetBrandingValueCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}
