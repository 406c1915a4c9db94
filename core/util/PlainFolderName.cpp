#include "core/util/PlainFolderName.h"

#include "base/PrintableText.h"

namespace {

bool IsControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

}  // namespace

bool IsPlainFolderName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == ':' || IsControlByte(c)) return false;
    }
    return true;
}

std::string PrintableFolderName(const std::string& name) { return PrintableText(name); }
