#include "model/Countries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

TEST(RegionTableTest, FindByNameIgnoringAsciiCase) {
    struct Case {
        std::string name;
        const char* code;  // nullptr: not found
        bool eu;
    };
    const Case cases[] = {
        {"Germany", "DE", true},
        {"GERMANY", "DE", true},
        {"gErMaNy", "DE", true},
        {"Norway", "NO", false},
        {"Czech Republic", "CZ", true},
        {"Cote d'Ivoire", "CI", false},
        {"COTE D'IVOIRE", "CI", false},
        {"Kosovo", "KS", false},
        {"Channel Islands", "CS", false},
        {"Netherlands Antilles", "AN", false},
        {"United Kingdom", "GB", true},
        {"Republic of Ireland", "IE", true},
        {"Germany ", nullptr, false},
        {"Deutschland", nullptr, false},
        {"Czechia", nullptr, false},
        {"South Sudan", nullptr, false},
        {"C\xc3\xb4te d'Ivoire", nullptr, false},
        {"", nullptr, false},
    };
    const RegionTable table;
    for (const Case& c : cases) {
        RegionEntry entry;
        const bool found = table.FindCountryByName(c.name, entry);
        EXPECT_EQ(found, c.code != nullptr) << c.name;
        if (c.code) {
            EXPECT_EQ(entry.Code.Get(), c.code) << c.name;
            EXPECT_EQ(entry.IsEuMember, c.eu) << c.name;
        }
    }
    RegionEntry germany;
    ASSERT_TRUE(table.FindCountryByName("GERMANY", germany));
    EXPECT_EQ(germany.Name.Get(), "Germany");
}

TEST(RegionTableTest, MissLeavesEntryUnchanged) {
    const RegionTable table;
    RegionEntry entry;
    ASSERT_TRUE(table.FindCountryByName("France", entry));
    const RegionEntry before = entry;
    EXPECT_FALSE(table.FindCountryByName("Atlantis", entry));
    EXPECT_EQ(entry, before);
}

TEST(RegionTableTest, TableShapeAndEuMembers) {
    const RegionTable table;
    EXPECT_EQ(table.Entries().size(), 249u);
    std::set<std::string> codes;
    std::set<std::string> eu;
    for (const auto& [key, entry] : table.Entries()) {
        EXPECT_TRUE(codes.insert(entry.Code.Get()).second) << entry.Code.Get();
        if (entry.IsEuMember) eu.insert(entry.Code.Get());
    }
    EXPECT_EQ(eu, (std::set<std::string>{"AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "ES", "FI",
                                         "FR", "GB", "GR", "HR", "HU", "IE", "IT", "LT", "LU", "LV",
                                         "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK"}));
}

// Against Debian's iso-codes data: the table differs from ISO 3166-1 only by
// its three historical codes and the three codes it lacks.
TEST(RegionTableTest, CodesAgainstIsoCodes) {
    std::ifstream file("/usr/share/iso-codes/json/iso_3166-1.json");
    ASSERT_TRUE(file) << "iso-codes is not installed (scripts/bootstrap --test)";
    const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::regex alpha2("\"alpha_2\":\\s*\"([A-Z]{2})\"");
    std::set<std::string> iso;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), alpha2);
         it != std::sregex_iterator(); ++it) {
        iso.insert((*it)[1]);
    }
    ASSERT_GT(iso.size(), 240u);
    std::set<std::string> ours;
    const RegionTable table;
    for (const auto& [key, entry] : table.Entries()) ours.insert(entry.Code.Get());
    std::set<std::string> extra;
    std::set<std::string> missing;
    for (const std::string& code : ours) {
        if (!iso.count(code)) extra.insert(code);
    }
    for (const std::string& code : iso) {
        if (!ours.count(code)) missing.insert(code);
    }
    EXPECT_EQ(extra, (std::set<std::string>{"AN", "CS", "KS"}));
    EXPECT_EQ(missing, (std::set<std::string>{"BL", "MF", "SS"}));
}
