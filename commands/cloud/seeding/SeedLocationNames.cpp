#include "commands/cloud/seeding/SeedLocationNames.h"

#include "app/base/Exception.h"

bool IsSafeLocationFolderName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

void RequireSafeLocationFolderName(const std::string& name) {
    if (IsSafeLocationFolderName(name)) return;
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        shown += (byte < 0x20 || byte == 0x7f) ? '?' : c;
    }
    ThrowException101(MessageStream() << "Invalid storage location name '" << shown
                                      << "': it can not be used as a folder name.");
}
