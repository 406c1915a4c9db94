#pragma once

#include <string>
#include <vector>

#include "core/util/Uri.h"

// The base addresses of one remote catalog, one of them current. A catalog
// and its streams share one set, so that after a lost connection all of
// them move on to the address picked next.
class UriSet {
public:
    explicit UriSet(const std::vector<std::string>& addresses);

    // An empty Uri when the set is empty.
    Uri Current() const { return m_current; }
    // Makes a randomly chosen address current (possibly the same again).
    Uri PickRandom();
    size_t Size() const { return m_addresses.size(); }

private:
    Uri m_current;
    std::vector<Uri> m_addresses;
};
