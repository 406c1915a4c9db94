/*
 * Reads the accounts that the provisioning file assigns to one node, builds and checks the folder
 * path an account copy writes to, formats copy progress, collects the "Not copied" summary that
 * ends a run, and checks a storage node's family and transport before it is read.
 * ReadProvisioningFile reads the whole file through one bounded read, splits each line with
 * SplitProvisioningLine and keeps the lines whose third field names the node. CopyShortfall keeps
 * one finished text entry per shortfall, in the order they are added, and Summary joins them.
 * CheckNodeTransport leaves the once-only decision to
 * RemoteCatalogsFactory::FirstPlainCredentialsNotice.
 */
#include "commands/storagenode/AccountDataCopyParts.h"

#include <cstdio>
#include <sstream>
#include <utility>

#include "base/Exception.h"
#include "base/PathJoin.h"
#include "base/PrintableText.h"
#include "core/logging/LogRecord.h"
#include "core/util/PlainFolderName.h"
#include "platform/BoundedFileRead.h"
#include "storage/catalog/CatalogNames.h"
#include "storage/factories/RemoteCatalogsFactory.h"

namespace {

// The field separators: a run of any of these characters counts as a single separator.
const char kProvisioningBlanks[] = " \t\r\n\f\v";
// Far above any real list; a device or a pipe in the file's place is no file.
constexpr uint64_t kProvisioningFileLimit = 64ull << 20;

// A leading blank gives an empty first field, and trailing blanks give an empty last one, so
// either makes the count differ from three; e.g. "a  b\t7" gives "a", "b", "7", while "a b 7 "
// gives four fields and " " alone gives two empty ones.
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

// Line numbers count from 1 and include empty lines, so a message points at the file's own line. A
// line that holds only blanks is not empty and fails, because it splits into two empty fields.
std::vector<ProvisionedAccount> ReadProvisioningFile(const std::string& path, const std::string& nodeId) {
    std::string text;
    // The limit is passed to Describe as well, so the message can name it.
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
        // The node is compared exactly. Lines for other nodes are still checked for format, and
        // duplicate lines give duplicate entries, in file order; e.g. "alice pw node7" with nodeId
        // "node7" yields {alice, pw}.
        if (fields[2] == nodeId) accounts.push_back({fields[0], fields[1]});
    }
    return accounts;
}

std::string JoinAccountCopyPath(const std::string& folder, const std::string& name) {
    using namespace PathJoinEdges;
    return JoinPath(folder, name, kDriveFolder | kEmptyNameKeepsFolder);
}

// Both parts are checked before anything is joined. The token message may print the raw name,
// because the name has already passed its check.
std::string AccountCabinetPath(const std::string& name, const std::string& token) {
    // Both come from the management service and make one folder name.
    if (!IsPlainFolderName(name)) {
        throw Exception("Invalid account name '" + PrintableFolderName(name) +
                            "' from the management service: it can not be used as a folder name.",
                        101);
    }
    if (!IsPlainFolderName(token)) {
        throw Exception("Invalid token '" + PrintableFolderName(token) + "' of account " + name +
                            " from the management service: it can not be used as a folder name.",
                        101);
    }
    // The inner join gives "<name>_<token>/storage" and the outer join appends "cabs"; e.g.
    // "alice" and "t1" give "alice_t1/storage/cabs".
    return JoinAccountCopyPath(JoinAccountCopyPath(name + "_" + token, "storage"), "cabs");
}

// Returning 0 when total is 0 avoids a division by zero; 1 of 3 gives "33.3333". Even the largest
// uint64 ratio (about 1.8e21 percent) prints in under 30 characters, so the 64-byte buffer is
// never cut short.
std::string FormatCopyPercentage(uint64_t processed, uint64_t total) {
    const double percentage = total == 0 ? 0.0 : static_cast<double>(processed) / static_cast<double>(total) * 100.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", percentage);
    return text;
}

// A count of 0 adds no entry. With count 5 and four shown, the entry is "... 5 failures (x; y; z;
// and 2 more)"; with count 1 and none shown, it is "1 failure (and 1 more)".
void CopyShortfall::Add(const std::string& account, const std::string& node, size_t count,
                        const std::vector<std::string>& shown) {
    if (count == 0) return;
    std::string text = "account " + account + " from node " + node + ": " + std::to_string(count) +
                       (count == 1 ? " failure (" : " failures (");
    size_t listed = 0;
    for (; listed < shown.size() && listed < kShownFailures; ++listed) {
        // The summary is one line of printable text, whatever a peer put in a failure.
        text += (listed ? "; " : "") + WithoutControlBytes(shown[listed]);
    }
    if (count > listed) text += (listed == 0 ? "" : "; ") + std::string("and ") + std::to_string(count - listed) + " more";
    m_entries.push_back(text + ")");
}

// When listed is false, left and total are ignored.
void CopyShortfall::AddInterrupted(const std::string& account, const std::string& node, bool listed, uint64_t left,
                                   uint64_t total) {
    std::string text = "account " + account + " from node " + node + ": interrupted";
    if (listed) {
        text += ", " + std::to_string(left) + " of " + std::to_string(total) + (total == 1 ? " file" : " files") +
                " not copied";
    } else {
        text += " before its files were listed";
    }
    m_entries.push_back(text);
}

void CopyShortfall::AddNotStarted(const std::string& account, const std::string& node) {
    m_entries.push_back("account " + account + " from node " + node + ": not started");
}

// Five accounts give "5 accounts not started (a, b, c and 2 more)"; the names here are separated
// by ", " rather than "; ".
void CopyShortfall::AddAccountsNotStarted(const std::vector<std::string>& accounts) {
    if (accounts.empty()) return;
    std::string text = std::to_string(accounts.size()) + (accounts.size() == 1 ? " account" : " accounts") +
                       " not started (";
    size_t listed = 0;
    for (; listed < accounts.size() && listed < kShownFailures; ++listed) {
        text += (listed ? ", " : "") + PrintableText(accounts[listed]);
    }
    if (accounts.size() > listed) text += " and " + std::to_string(accounts.size() - listed) + " more";
    m_entries.push_back(text + ")");
}

// With no entries the result is just "Not copied:"; Empty lets callers skip that case.
std::string CopyShortfall::Summary() const {
    std::string text = "Not copied:";
    const char* separator = " ";
    for (const std::string& entry : m_entries) {
        text += separator + entry;
        separator = "; ";
    }
    return text;
}

// An unknown family, which makes the parse throw, and a known non-WebDAV family both end in the
// same 105 exception.
void CheckSourceNodeFamily(const StorageNodeEndpoint& endpoint, const std::string& nodeName) {
    try {
        const RemoteCatalogFamily family = RemoteCatalogFamilyFromString(endpoint.Family);
        if (family == RemoteCatalogFamily::WebDav || family == RemoteCatalogFamily::WebDavs) return;
    } catch (const std::exception&) {
        // an unknown family is refused as well
    }
    throw Exception("Storage node " + nodeName + " has family '" + PrintableFolderName(endpoint.Family) +
                        "': only storage nodes reached over WebDAV are read",
                    105);
}

// Unlike CheckSourceNodeFamily, this lets an exception from parsing the family escape. WebDavs
// returns at once, as does a node without a user or on a loopback host, so only the last case asks
// for the notice.
void CheckNodeTransport(const StorageNodeEndpoint& endpoint, const std::string& nodeName) {
    if (RemoteCatalogFamilyFromString(endpoint.Family) != RemoteCatalogFamily::WebDav) return;
    if (endpoint.User.empty() || IsLoopbackNodeHost(endpoint.Address.Host)) return;
    // A plain-http family is the service's choice for the node: it is
    // reached all the same. One warning, naming the node, however many
    // accounts, devices or catalogs lead to it (the catalogs then keep quiet).
    if (!RemoteCatalogsFactory::FirstPlainCredentialsNotice(endpoint)) return;
    LogRecordStart(LogLevel::Warning) << "Storage node " << nodeName << " is reached over plain http (family "
                                      << endpoint.Family << "): its credentials travel unencrypted";
}
