#include "model/json/EnumNameMap.h"

#include "core/logging/AssertionHook.h"

EnumNameMap::EnumNameMap(int32_t undefined) : m_undefined(undefined) {}

EnumNameMap::EnumNameMap(int32_t undefined, std::initializer_list<std::pair<int32_t, const char*>> entries)
    : m_undefined(undefined) {
    for (const auto& [value, name] : entries) Add(value, name);
}

void EnumNameMap::Add(int32_t value, const std::string& name) {
    m_names.emplace(value, name);
    m_values[name] = value;
}

std::string EnumNameMap::ToString(int32_t value) const {
    const auto found = m_names.find(value);
    if (found == m_names.end()) {
        QUINDLE_ASSERT_TEXT("false");
        return "Undefined";
    }
    return found->second;
}

int32_t EnumNameMap::FromString(const std::string& name) const {
    const auto found = m_values.find(name);
    if (found == m_values.end()) {
        QUINDLE_ASSERT_TEXT("false");
        return m_undefined;
    }
    return found->second;
}

const EnumNameMap& PartnerStateNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Registered"},
                                       {2, "InProduction"},
                                       {3, "Rejected"},
                                       {4, "InTrial"},
                                       {5, "NotActive"},
                                       {6, "WaitingForProduction"},
                                       {7, "Expired"},
                                       {8, "Count"}});
    return names;
}

const EnumNameMap& PartnerLevelNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Root"},
                                       {2, "SubRoot"},
                                       {3, "Distributor"},
                                       {4, "SubDistributor"},
                                       {5, "Reseller"},
                                       {6, "EndCustomer"},
                                       {7, "Site"},
                                       {8, "Count"}});
    return names;
}
