// What a reply's objects take, counted as the generated readers read it
// (ReplyObjectBound.h), each piece in the allocator's block that holds it.
//
// Rows whose members are numbers hold a block of the runtime's own for
// each number besides their list's storage: 30,000 of them come to about
// 1.9 MB of list storage (3.1 MB while it last moves) and 1.9 MB of blocks.
// Under a bound of 3 MiB they are given up, which the list alone would not
// be; under 8 MiB they are read whole.
//
// Rows of three pairs, as an account-history listing of three columns
// holds them: each row's list takes the room of its three pairs, no more,
// so 20,000 rows come to about 6.8 MB at most (a list that doubled would
// take four pairs' room a row, 9 MB). Read whole under 8 MiB; under 6 MiB
// they are given up.
#include <gtest/gtest.h>

#include <string>

#include "service/soap/generated/ReplyObjectBound.h"
#include "soapManagementServiceProxy.h"
#include "tests/service/soap/SoapWire.h"

namespace {

std::string RowsReply(const std::string& row, size_t rows) {
    std::string all;
    for (size_t index = 0; index < rows; ++index) all += row;
    return ManagementReply("<mansvc-16-7-1:EnumerateAccountStatisticsResponse><accountStatistics>" + all +
                           "</accountStatistics><totalStatistics><totalStatisticsInfoItem/></totalStatistics>"
                           "</mansvc-16-7-1:EnumerateAccountStatisticsResponse>");
}

TEST(ReplyObjectBoundTest, WhatTheRowsHoldIsCounted) {
    const std::string numbers = RowsReply(
        "<accountStatisticsInfo><accountId>1</accountId><partnerId>2</partnerId>"
        "<accountStatisticsInfoItem/></accountStatisticsInfo>",
        30000);
    const std::string threePairs = RowsReply(
        "<accountStatisticsInfo><accountId>812345</accountId><partnerId>42</partnerId>"
        "<accountStatisticsInfoItem>"
        "<pair><first>AN</first><second>account-812345</second></pair>"
        "<pair><first>US</first><second>52428800</second></pair>"
        "<pair><first>T3</first><second>1024</second></pair>"
        "</accountStatisticsInfoItem></accountStatisticsInfo>",
        20000);
    struct Case {
        const char* name;
        const std::string& reply;
        size_t rows;
        int64_t bound;
        bool read;
    };
    for (const Case& c : {Case{"rows of numbers", numbers, 30000, 3 * 1024 * 1024, false},
                          Case{"rows of numbers", numbers, 30000, 8 * 1024 * 1024, true},
                          Case{"rows of three pairs", threePairs, 20000, 6 * 1024 * 1024, false},
                          Case{"rows of three pairs", threePairs, 20000, 8 * 1024 * 1024, true}}) {
        SCOPED_TRACE(std::string(c.name) + " under " + std::to_string(c.bound));
        ManagementServiceProxy proxy("http://management.test/manserv");
        SoapWire wire(proxy.soap);
        ASSERT_EQ(BoundReplyObjects(proxy.soap, c.bound), SOAP_OK);
        wire.ReplyWith(c.reply);
        mansvc_15_0_0__EnumerateAccountStatisticsRequest request;
        mansvc_16_7_1__EnumerateAccountStatisticsResponse response;
        const int status = proxy.EnumerateAccountStatistics(&request, response);
        if (c.read) {
            EXPECT_EQ(status, SOAP_OK);
            EXPECT_EQ(response.accountStatistics.accountStatisticsInfo.size(), c.rows);
            EXPECT_EQ(ReplyObjectsOverBound(proxy.soap), 0);
        } else {
            EXPECT_EQ(status, SOAP_EOM);
            EXPECT_LT(response.accountStatistics.accountStatisticsInfo.size(), c.rows);
            EXPECT_EQ(ReplyObjectsOverBound(proxy.soap), c.bound);
        }
    }
}

}  // namespace
