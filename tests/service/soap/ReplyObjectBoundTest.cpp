// What a reply's objects take, counted as the generated readers read it
// (ReplyObjectBound.h). Rows whose members are numbers hold a block of the
// runtime's own for each number besides their list's storage: 30,000 of
// them come to about 1.6 MB of list storage (2.4 MB while it last doubles)
// and 2.4 MB of blocks. Under a bound of 3 MiB they are given up, which
// the list alone would not be; under 8 MiB they are read whole.
#include <gtest/gtest.h>

#include <string>

#include "service/soap/generated/ReplyObjectBound.h"
#include "soapManagementServiceProxy.h"
#include "tests/service/soap/SoapWire.h"

namespace {

constexpr size_t kRows = 30000;

std::string RowsOfNumbers() {
    std::string rows;
    for (size_t row = 0; row < kRows; ++row) {
        rows +=
            "<accountStatisticsInfo><accountId>1</accountId><partnerId>2</partnerId>"
            "<accountStatisticsInfoItem/></accountStatisticsInfo>";
    }
    return ManagementReply("<mansvc-16-7-1:EnumerateAccountStatisticsResponse><accountStatistics>" + rows +
                           "</accountStatistics><totalStatistics><totalStatisticsInfoItem/></totalStatistics>"
                           "</mansvc-16-7-1:EnumerateAccountStatisticsResponse>");
}

TEST(ReplyObjectBoundTest, TheRuntimesOwnBlocksCountWithTheLists) {
    const std::string reply = RowsOfNumbers();
    struct Case {
        int64_t bound;
        bool read;
    };
    for (const Case& c : {Case{3 * 1024 * 1024, false}, Case{8 * 1024 * 1024, true}}) {
        SCOPED_TRACE(c.bound);
        ManagementServiceProxy proxy("http://management.test/manserv");
        SoapWire wire(proxy.soap);
        ASSERT_EQ(BoundReplyObjects(proxy.soap, c.bound), SOAP_OK);
        wire.ReplyWith(reply);
        mansvc_15_0_0__EnumerateAccountStatisticsRequest request;
        mansvc_16_7_1__EnumerateAccountStatisticsResponse response;
        const int status = proxy.EnumerateAccountStatistics(&request, response);
        if (c.read) {
            EXPECT_EQ(status, SOAP_OK);
            EXPECT_EQ(response.accountStatistics.accountStatisticsInfo.size(), kRows);
            EXPECT_EQ(ReplyObjectsOverBound(proxy.soap), 0);
        } else {
            EXPECT_EQ(status, SOAP_EOM);
            EXPECT_LT(response.accountStatistics.accountStatisticsInfo.size(), kRows);
            EXPECT_EQ(ReplyObjectsOverBound(proxy.soap), c.bound);
        }
    }
}

}  // namespace
