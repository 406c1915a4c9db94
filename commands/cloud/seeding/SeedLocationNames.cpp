/*
 * Checks names that will be used as a single folder name under the seed, by delegating to
 * IsPlainFolderName. The throwing form writes the name into its message through
 * PrintableFolderName.
 */
#include "commands/cloud/seeding/SeedLocationNames.h"

#include "base/Exception.h"
#include "core/util/PlainFolderName.h"

bool IsSafeLocationFolderName(const std::string& name) { return IsPlainFolderName(name); }

void RequireSafeLocationFolderName(const std::string& name) {
    if (IsSafeLocationFolderName(name)) return;
    ThrowException101(MessageStream() << "Invalid storage location name '" << PrintableFolderName(name)
                                      << "': it can not be used as a folder name.");
}
