#pragma once

#include <string>

#include "core/util/Uri.h"

// The address of one management node and the HTTP credentials sent with
// every request to it. The node list never sets the address's flag.
struct ManagementNodeLocation {
    NetworkAddress Address;
    std::string HttpUserName;
    std::string HttpPassword;

    bool operator==(const ManagementNodeLocation& other) const {
        return Address == other.Address && HttpUserName == other.HttpUserName &&
               HttpPassword == other.HttpPassword;
    }
    bool operator!=(const ManagementNodeLocation& other) const { return !(*this == other); }

    // "https://" and the address (host, or host:port): the base of every
    // request to the node.
    Uri GetUri() const;
};

// Address order: host, port, HTTP user name, HTTP password, each compared
// byte by byte as unsigned values (case-sensitive); the flag takes no part.
bool NodeLocationLess(const ManagementNodeLocation& left, const ManagementNodeLocation& right);

struct ManagementNodeLocationLess {
    bool operator()(const ManagementNodeLocation& left, const ManagementNodeLocation& right) const {
        return NodeLocationLess(left, right);
    }
};
