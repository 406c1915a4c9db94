#include "commands/storagenode/AccountDataCopyParts.h"

#include <cstdio>
#include <sstream>

#include "app/base/Exception.h"
#include "platform/BoundedFileRead.h"
#include "storage/catalog/CatalogNames.h"

namespace {

const char kProvisioningBlanks[] = " \t\r\n\f\v";
// Far above any real list; a device or a pipe in the file's place is no file.
constexpr uint64_t kProvisioningFileLimit = 64ull << 20;

std::vector<std::string> SplitProvisioningLine(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find_first_of(kProvisioningBlanks, start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = line.find_first_not_of(kProvisioningBlanks, end);
        if (start == std::string::npos) {
            fields.push_back(std::string());  // blanks at the end: an empty last field
            break;
        }
    }
    return fields;
}

bool IsLoopbackNodeHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

}  // namespace

std::vector<ProvisionedAccount> ReadProvisioningFile(const std::string& path, const std::string& nodeId) {
    std::string text;
    const platform::BoundedFileRead read = platform::ReadRegularFile(path, kProvisioningFileLimit, text);
    if (!read.Succeeded()) {
        throw Exception("Can't open file \"" + path + "\": " + read.Describe(kProvisioningFileLimit), 101);
    }
    std::vector<ProvisionedAccount> accounts;
    std::istringstream file(text);
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        if (line.empty()) continue;
        // An account name would end at the NUL byte: not the name the file gives.
        if (line.find('\0') != std::string::npos) {
            throw SpecificException<105>("Invalid file format: line " + std::to_string(number) + " of \"" + path +
                                         "\" holds a NUL byte");
        }
        const std::vector<std::string> fields = SplitProvisioningLine(line);
        if (fields.size() != 3) {
            throw SpecificException<105>("Invalid file format: line " + std::to_string(number) + " of \"" + path +
                                         "\" does not hold exactly three fields");
        }
        if (fields[2] == nodeId) accounts.push_back({fields[0], fields[1]});
    }
    return accounts;
}

std::string JoinAccountCopyPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    if (folder.back() == '/' || folder.back() == ':') return folder + name;
    return folder + "/" + name;
}

std::string AccountCabinetPath(const std::string& name, const std::string& token) {
    return JoinAccountCopyPath(JoinAccountCopyPath(name + "_" + token, "storage"), "cabs");
}

std::string FormatCopyPercentage(uint64_t processed, uint64_t total) {
    const double percentage = total == 0 ? 0.0 : static_cast<double>(processed) / static_cast<double>(total) * 100.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", percentage);
    return text;
}

void CheckNodeTransport(const StorageNodeEndpoint& endpoint, const std::string& nodeName) {
    if (RemoteCatalogFamilyFromString(endpoint.Family) != RemoteCatalogFamily::WebDav) return;
    if (endpoint.User.empty() || IsLoopbackNodeHost(endpoint.Address.Host)) return;
    throw Exception("Storage node " + nodeName + " is reached over plain http (family " + endpoint.Family +
                        "): its credentials would travel unencrypted; give it a TLS family",
                    105);
}
