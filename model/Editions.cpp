#include "model/Editions.h"

#include <array>
#include <vector>

#include "core/logging/AssertionHook.h"
#include "model/DataSource.h"
#include "model/EnumText.h"

namespace {

const EnumText<int32_t>& EditionTexts() {
    static const EnumText<int32_t> texts = {
        {StockKeepingUnit::Quenmoor, "Tisselby"},     {StockKeepingUnit::Kestrune, "Kestrune"},
        {StockKeepingUnit::Olvaris, "Olvaris"},       {StockKeepingUnit::Glimmerton, "Glimmerton"},
        {StockKeepingUnit::Mornquist, "Mornquist"},   {StockKeepingUnit::Fenmarrow, "Fenmarrow"},
    };
    return texts;
}

constexpr std::array<const char*, 47> FixedReportTitles = {
    "Undefined",
    "Sub-root name",
    "Distributor name",
    "Sub-distributor name",
    "Reseller name",
    "Parent name",
    "Parent ID",
    "Partner name",
    "Partner ID",
    "Responsible user name",
    "Responsible user ID",
    "Address",
    "City",
    "State (region)",
    "ZIP code",
    "Country",
    "Website",
    "Contact",
    "Email",
    "Phone",
    "Partner state",
    "Trial date",
    "First trial date",
    "End trial date",
    "Production date",
    "Rejection date",
    "Rejection reason",
    "1st Halvorn install date",
    "2nd Halvorn install date",
    "Last Halvorn install date",
    "Max servers during trial",
    "Max workstations during trial",
    "Max data selected during trial",
    "Max devices during trial",
    "Activation flag",
    "ADV code",
    "LOC code",
    "GreatPlains ID",
    "Channel partner ID",
    "Search term",
    "Max permitted trial length",
    "JVQ installation date",
    "Used storage",
    "Selected size",
    "Server count",
    "Workstation count",
    "Last timestamp",
};

// The data sources with production columns, one pair (selected size, count) each.
constexpr std::array<DataSource::Enum, 14> ProductionDataSources = {
    DataSource::FileSystem,    DataSource::SystemState,    DataSource::MsSql,
    DataSource::VssExchange,   DataSource::NetworkShares,  DataSource::VssSystemState,
    DataSource::VMWare,        DataSource::VssMsSql,       DataSource::VssSharePoint,
    DataSource::Oracle,        DataSource::Sims,           DataSource::VssHyperV,
    DataSource::MySql,         DataSource::LinuxSystemState};

std::vector<std::string> BuildReportTitles() {
    std::vector<std::string> titles(FixedReportTitles.begin(), FixedReportTitles.end());
    for (DataSource::Enum source : ProductionDataSources) {
        const std::string production = DataSourceDisplayName(source) + " in production";
        titles.push_back(production + " (Selected size)");
        titles.push_back(production + " (Count)");
    }
    return titles;
}

}  // namespace

std::string StockKeepingUnitToString(int32_t edition) {
    return EditionTexts().ToText(edition, "!\"Undefined stock keeping unit\"");
}

std::string ReportStatisticsFieldToString(int32_t field) {
    static const std::vector<std::string> titles = BuildReportTitles();
    if (field < 0 || static_cast<size_t>(field) >= titles.size()) {
        QUINDLE_ASSERT_TEXT("!\"Unknown report statistics field\"");
        return "Undefined";
    }
    return titles[static_cast<size_t>(field)];
}
