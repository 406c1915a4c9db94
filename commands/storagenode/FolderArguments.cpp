#include "commands/storagenode/FolderArguments.h"

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "cli/Dispatcher.h"
#include "cli/Names.h"

void RequireFolderArgument(const std::string& argument, const std::string& value) {
    if (!value.empty()) return;
    ThrowException101(MessageStream() << "Invalid value for argument " << CommandLine::QuoteArgumentName(CommandLine::NormalizeName(argument))
                                      << ": the folder path is empty");
}
