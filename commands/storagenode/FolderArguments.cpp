#include "commands/storagenode/FolderArguments.h"

#include "app/base/Exception.h"
#include "app/base/MessageStream.h"
#include "app/cli/Dispatcher.h"
#include "app/cli/Names.h"

void RequireFolderArgument(const std::string& argument, const std::string& value) {
    if (!value.empty()) return;
    ThrowException101(MessageStream() << "Invalid value for argument " << CommandLine::QuoteArgumentName(CommandLine::NormalizeName(argument))
                                      << ": the folder path is empty");
}
