#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Which accounts' statistics to list, and which columns and totals.
namespace AccountStatisticsSelectionMode {
enum Enum : int32_t { Merged = 1, PerInstallation = 2 };
}  // namespace AccountStatisticsSelectionMode

struct AccountStatisticsQuery {
    int32_t PartnerId = 0;
    std::string Filter;
    std::set<int32_t> ExcludedPartners;
    AccountStatisticsSelectionMode::Enum SelectionMode = AccountStatisticsSelectionMode::Merged;
    std::set<int32_t> Labels;
    uint32_t StartRecordNumber = 0;
    uint32_t RecordsCount = 0;
    std::string OrderBy;
    std::vector<std::string> Columns;
    std::vector<std::string> Totals;

    friend bool operator==(const AccountStatisticsQuery&, const AccountStatisticsQuery&) = default;
};
