#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/util/StorageNodeEndpoint.h"

// The pieces of the account data copy that need no network.

struct ProvisionedAccount {
    std::string name;
    std::string password;
};

// The accounts of the lines whose third field is `nodeId`. Each line that
// is not empty holds exactly three fields separated by runs of white space;
// any other line fails the whole file ("Invalid file format", 105), and a
// file that cannot be read fails with 101, naming it.
std::vector<ProvisionedAccount> ReadProvisioningFile(const std::string& path, const std::string& nodeId);

// "<name>_<token>/storage/cabs". Name and token must each be a plain
// folder name; any other is refused (101), naming it.
std::string AccountCabinetPath(const std::string& name, const std::string& token);
// Joins with one "/", none added after a part ending in "/" or ":".
std::string JoinAccountCopyPath(const std::string& folder, const std::string& name);
// Processed of total as a percentage with four decimals; 0 of 0 is 0.
std::string FormatCopyPercentage(uint64_t processed, uint64_t total);
// A storage node the management service names is read over WebDAV only: a
// node of another family (a local folder, say) is refused (105), naming it.
void CheckSourceNodeFamily(const StorageNodeEndpoint& endpoint, const std::string& nodeName);
// What a run could not copy, per account and node, for the line that ends
// the run.
class CopyShortfall {
public:
    // How many failures of one node, and how many accounts not started, the
    // summary shows by name; the others are counted.
    static constexpr size_t kShownFailures = 3;

    // `count` failures, of which `shown` are the first (at most kShownFailures
    // of them are used).
    void Add(const std::string& account, const std::string& node, size_t count,
             const std::vector<std::string>& shown);
    // A node whose copy was interrupted: `left` of `total` files not copied,
    // or, without a complete listing, an unknown number.
    void AddInterrupted(const std::string& account, const std::string& node, bool listed, uint64_t left,
                        uint64_t total);
    // A node of an account that an interruption kept from being copied.
    void AddNotStarted(const std::string& account, const std::string& node);
    // Accounts of the provisioning file that an interruption kept from being copied.
    void AddAccountsNotStarted(const std::vector<std::string>& accounts);
    bool Empty() const { return m_entries.empty(); }
    // "Not copied: account A from node N: 2 failures (first; second); ...".
    std::string Summary() const;

private:
    std::vector<std::string> m_entries;
};

// Plain WebDAV with a user beyond this machine is reached as the service
// names it; a Warning, once per process for the node's address and user,
// says its credentials travel unencrypted. Loopback hosts and nodes without
// a user need no warning.
void CheckNodeTransport(const StorageNodeEndpoint& endpoint, const std::string& nodeName);
