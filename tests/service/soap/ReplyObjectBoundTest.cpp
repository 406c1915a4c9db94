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

#include <algorithm>
#include <string>

#include "service/soap/generated/Namespaces.h"
#include "service/soap/generated/ReplyObjectBound.h"
#include "soapManagementServiceProxy.h"
#include "tests/service/soap/SoapWire.h"
#include "tests/support/ChunkedBody.h"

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
            EXPECT_EQ(status, SOAP_LENGTH);
            EXPECT_LT(response.accountStatistics.accountStatisticsInfo.size(), c.rows);
            EXPECT_EQ(ReplyObjectsOverBound(proxy.soap), c.bound);
        }
    }
}

// Behind the bound: counts the pieces the runtime asks for after the bound
// gave up, and how large its text buffer grew, and ends the input after a
// few of them, so that a reading that will not stop shows as a count
// instead of gigabytes.
struct GiveUpWatch {
    int (*bound)(struct soap*, const char*, size_t) = nullptr;
    int piecesAfterGiveUp = 0;
    size_t largestTextBuffer = 0;
};
GiveUpWatch g_giveUpWatch;

int WatchPiece(struct soap* context, const char* data, size_t length) {
    const bool over = ReplyObjectsOverBound(context) > 0;
    const int result = g_giveUpWatch.bound(context, data, length);
    g_giveUpWatch.largestTextBuffer = std::max(g_giveUpWatch.largestTextBuffer, context->lablen);
    if (over && ++g_giveUpWatch.piecesAfterGiveUp > 4) return SOAP_EOF;
    return result;
}

std::string Chunked(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n" +
           ChunkedBody(body, 65536);
}

// A log-in reply whose envelope, Body, response or visa carries the given
// attributes or text.
std::string LoginReply(const std::string& envelope, const std::string& body, const std::string& response,
                       const std::string& visa) {
    std::string text = "<SOAP-ENV:Envelope" + envelope;
    for (const struct Namespace* row = ManagementServiceNamespaces; row->id != nullptr; ++row) {
        text += std::string(" xmlns:") + row->id + "=\"" + row->ns + "\"";
    }
    return text + "><SOAP-ENV:Header><common:visa>12-3-2-0-1-a-b-c-d-e" + visa +
           "</common:visa></SOAP-ENV:Header><SOAP-ENV:Body" + body + "><mansvc:AuthenticateResponse" +
           response +
           "><authenticationStage>Completed</authenticationStage><authId>x</authId>"
           "</mansvc:AuthenticateResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The bound gives up in the middle of a long attribute value or text: the
// reading ends there, the rest unread. The runtime takes an attribute
// value's lack of room as its cue to enlarge its buffer and read on: a
// give-up it took for that would double the buffer at each piece after it,
// to the end of the reply and, with a length, for ever after. The
// reply-shape check, which refuses such values long before, is not
// installed here.
TEST(ReplyObjectBoundTest, AGiveUpInsideALongValueEndsTheReading) {
    constexpr int64_t kBound = 1024 * 1024;
    const std::string value(2 * 1024 * 1024, 'v');
    const std::string attribute = " a=\"" + value + "\"";
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"an attribute of the response", LoginReply("", "", attribute, "")},
        {"a namespace declared on the Body", LoginReply("", " xmlns:n=\"urn:" + value + "\"", "", "")},
        {"an attribute of the envelope", LoginReply(attribute, "", "", "")},
        {"the visa's text", LoginReply("", "", "", value)},
    };
    for (const Case& c : cases) {
        for (const bool chunked : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (chunked ? ", chunked" : ", with its length"));
            ManagementServiceProxy proxy("http://management.test/manserv");
            SoapWire wire(proxy.soap);
            ASSERT_EQ(BoundReplyObjects(proxy.soap, kBound), SOAP_OK);
            g_giveUpWatch = GiveUpWatch{proxy.soap->fpreparerecv};
            proxy.soap->fpreparerecv = &WatchPiece;
            if (chunked) {
                wire.ReplyRaw(Chunked(c.body));
            } else {
                wire.ReplyWith(c.body);
            }
            mansvc__AuthenticateRequest request;
            mansvc__AuthenticateResponse response;
            EXPECT_NE(proxy.Authenticate(&request, response), SOAP_OK);
            EXPECT_EQ(ReplyObjectsOverBound(proxy.soap), kBound);
            EXPECT_LE(g_giveUpWatch.piecesAfterGiveUp, 1);
            EXPECT_LE(g_giveUpWatch.largestTextBuffer, static_cast<size_t>(kBound));
        }
    }
}

}  // namespace
