#include "model/Editions.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/AssertionRecorder.h"

TEST(EditionsTest, StockKeepingUnitTexts) {
    struct Case {
        int32_t edition;
        const char* text;
        bool asserts;
    };
    const Case cases[] = {
        {1, "Tisselby", false},  {2, "Kestrune", false},   {3, "Olvaris", false},
        {4, "Glimmerton", false}, {5, "Mornquist", false}, {6, "Fenmarrow", false},
        {0, "Undefined", true},  {7, "Undefined", true},   {-1, "Undefined", true},
    };
    for (const Case& c : cases) {
        testsupport::AssertionRecorder recorder;
        EXPECT_EQ(StockKeepingUnitToString(c.edition), c.text) << c.edition;
        EXPECT_EQ(recorder.Expressions(), c.asserts
                                              ? std::vector<std::string>{"!\"Undefined stock keeping unit\""}
                                              : std::vector<std::string>{});
    }
}

TEST(EditionsTest, ReportTitles) {
    struct Case {
        int32_t field;
        const char* title;
        bool asserts;
    };
    const Case cases[] = {
        {0, "Undefined", false},
        {1, "Sub-root name", false},
        {ReportStatisticsField::Addess, "Address", false},
        {13, "State (region)", false},
        {27, "1st Halvorn install date", false},
        {ReportStatisticsField::WorkStationCount, "Workstation count", false},
        {46, "Last timestamp", false},
        {47, "Files and folders in production (Selected size)", false},
        {48, "Files and folders in production (Count)", false},
        {ReportStatisticsField::VssExchangeProductionSelectedSize,
         "Exchange in production (Selected size)", false},
        {ReportStatisticsField::VssSystemStateProductionCount,
         "System state (VSS) in production (Count)", false},
        {ReportStatisticsField::VMWareProductionSelectedSize,
         "VMware in production (Selected size)", false},
        {74, "Linux system state in production (Count)", false},
        {75, "Undefined", true},
        {-1, "Undefined", true},
    };
    for (const Case& c : cases) {
        testsupport::AssertionRecorder recorder;
        EXPECT_EQ(ReportStatisticsFieldToString(c.field), c.title) << c.field;
        EXPECT_EQ(recorder.Expressions().size(), c.asserts ? 1u : 0u) << c.field;
    }
    testsupport::AssertionRecorder recorder;
    ReportStatisticsFieldToString(75);
    EXPECT_EQ(recorder.Expressions().front(), "!\"Unknown report statistics field\"");
}
