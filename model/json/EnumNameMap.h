#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

// Numbers and names of one enumeration in both directions, as the JSON
// forms write enumeration values. A number or name the table does not
// hold is not a failure: it asserts and gives "Undefined" or the undefined
// value. Each enumeration has one table, built once and only read after.
class EnumNameMap {
public:
    explicit EnumNameMap(int32_t undefined);
    EnumNameMap(int32_t undefined, std::initializer_list<std::pair<int32_t, const char*>> entries);
    EnumNameMap(const EnumNameMap&) = delete;
    EnumNameMap& operator=(const EnumNameMap&) = delete;

    // Both names of a value with two names read as the value; the value
    // writes as the name added first, which the other side knows.
    void Add(int32_t value, const std::string& name);

    int32_t Undefined() const { return m_undefined; }
    std::string ToString(int32_t value) const;
    int32_t FromString(const std::string& name) const;

private:
    int32_t m_undefined;
    std::map<int32_t, std::string> m_names;
    std::map<std::string, int32_t> m_values;
};

// Partner states: 0 "Undefined" ... 7 "Expired", 8 "Count".
const EnumNameMap& PartnerStateNames();
// Partner levels: 0 "Undefined" ... 7 "Site", 8 "Count".
const EnumNameMap& PartnerLevelNames();
