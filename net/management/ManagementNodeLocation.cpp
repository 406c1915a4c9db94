#include "net/management/ManagementNodeLocation.h"

#include <tuple>

bool NodeLocationLess(const ManagementNodeLocation& left, const ManagementNodeLocation& right) {
    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned values, so a prefix comes first and case counts.
    return std::tie(left.Address.Host, left.Address.Port, left.HttpUserName, left.HttpPassword) <
           std::tie(right.Address.Host, right.Address.Port, right.HttpUserName, right.HttpPassword);
}

Uri ManagementNodeLocation::GetUri() const { return Uri::Parse("https://" + Address.ToString()); }
