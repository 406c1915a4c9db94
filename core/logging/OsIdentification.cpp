#include "core/logging/OsIdentification.h"

int GetOsVersionCode() { return 0; }

int ProcessorBitsOfMachine(const std::string& machine) {
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") {
        return 32;
    }
    if (machine == "x86_64" || machine == "aarch64" || machine == "ia64" ||
        machine == "ppc64le" || machine == "s390x" || machine == "riscv64") {
        return 64;
    }
    return 0;
}

int GetProcessorBits() {
    static const int bits = ProcessorBitsOfMachine(platform::ReadOsInfo().machine);
    return bits;
}

std::string DescribeOs(const platform::OsInfo& info) {
    std::string text = info.prettyName;
    if (!info.kernelRelease.empty()) {
        text += " (" + info.kernelRelease + ")";
    }
    const int bits = ProcessorBitsOfMachine(info.machine);
    if (bits == 64) {
        text += ", 64-bit";
    } else if (bits == 32) {
        text += ", 32-bit";
    }
    return text;
}

std::string GetOsDescription() {
    // A function-local static is initialised once even with concurrent first calls.
    static const std::string description = DescribeOs(platform::ReadOsInfo());
    return description;
}

std::string ReadOsProductName() { return platform::ReadOsInfo().prettyName; }

int OsFamilyFromName(const std::string& name) {
    const struct {
        const char* prefix;
        int family;
    } families[] = {{"Win", 1}, {"Darwin", 2}, {"Linux", 3}, {"FreeBSD", 4}};
    for (const auto& entry : families) {
        if (name.rfind(entry.prefix, 0) == 0) return entry.family;
    }
    return 0;
}
