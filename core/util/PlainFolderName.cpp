#include "core/util/PlainFolderName.h"

#include "base/PrintableText.h"

bool IsPlainFolderName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string::npos && IsPrintableText(name);
}

std::string PrintableFolderName(const std::string& name) { return PrintableText(name); }
