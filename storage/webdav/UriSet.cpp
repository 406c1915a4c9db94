/*
 * Parses each base address text once and makes one of them current at random, again at
 * construction and on each PickRandom call; an empty set keeps an empty Uri.
 */
#include "storage/webdav/UriSet.h"

#include "core/util/RandomSources.h"

UriSet::UriSet(const std::vector<std::string>& addresses) {
    m_addresses.reserve(addresses.size());
    for (const std::string& text : addresses) m_addresses.push_back(Uri::Parse(text));
    PickRandom();
}

Uri UriSet::PickRandom() {
    if (m_addresses.empty()) {
        m_current = Uri();
    } else {
        const int64_t last = static_cast<int64_t>(m_addresses.size()) - 1;
        m_current = m_addresses[static_cast<size_t>(UniformRandomInt(0, last))];
    }
    return m_current;
}
