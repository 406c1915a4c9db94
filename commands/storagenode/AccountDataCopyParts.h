#pragma once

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

// "<name>_<token>/storage/cabs".
std::string AccountCabinetPath(const std::string& name, const std::string& token);
// Joins with one "/", none added after a part ending in "/" or ":".
std::string JoinAccountCopyPath(const std::string& folder, const std::string& name);
// Processed of total as a percentage with four decimals; 0 of 0 is 0.
std::string FormatCopyPercentage(uint64_t processed, uint64_t total);
// Node credentials never travel in plain text beyond this machine: plain
// WebDAV with a user is refused unless the host is a loopback address.
void CheckNodeTransport(const StorageNodeEndpoint& endpoint, const std::string& nodeName);
