#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http/HttpRequest.h"
#include "net/http/HttpResponse.h"

namespace {

TEST(HttpRequestTest, PortComesFromTheUrlOrItsExactScheme) {
    struct Case {
        std::string url;
        std::string hostAndPort;
    };
    const std::vector<Case> cases{
        {"https://node.example/path", "node.example:443"},
        {"http://node.example/path", "node.example:80"},
        {"HTTPS://node.example/path", "node.example:80"},  // the scheme compares exactly
        {"https://node.example:8443/x", "node.example:8443"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HttpRequest(HttpGet, c.url).GetHostAndPort(), c.hostAndPort) << c.url;
    }
}

TEST(HttpRequestTest, HeaderNamesIgnoreCaseAndKeepTheFirstSpelling) {
    HttpRequest request(HttpGet, "http://h/");
    request.SetHeader("range", "bytes=1-2");
    request.SetHeader("Range", "bytes=3-4");
    const HttpHeaderMap headers = request.GetHeaders();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers.begin()->first, "range");
    EXPECT_EQ(headers.begin()->second, "bytes=3-4");
    EXPECT_TRUE(request.HasRangeHeader());
}

TEST(HttpRequestTest, RangesAskOnQueriesAndDescribeUploads) {
    struct Case {
        HttpMethod method;
        bool open;
        std::string name;
        std::string value;
        std::pair<int64_t, int64_t> range;
    };
    const std::vector<Case> cases{
        {HttpGet, false, "Range", "bytes=0-99", {0, 99}},
        {HttpHead, false, "Range", "bytes=0-99", {0, 99}},
        {HttpPut, false, "Content-Range", "bytes 0-99/*", {0, 99}},
        {HttpGet, true, "Range", "bytes=100-", {100, 0}},
        {HttpPut, true, "content-range", "bytes 100-109/*", {100, 0}},
    };
    for (const Case& c : cases) {
        HttpRequest request(c.method, "http://h/f");
        request.SetContentLength(10);
        if (c.open) {
            request.SetRangeFrom(100);
        } else {
            request.SetRange(0, 99);
        }
        const HttpHeaderMap headers = request.GetHeaders();
        const auto found = headers.find(c.name);
        ASSERT_NE(found, headers.end()) << c.name;
        EXPECT_EQ(found->first, c.name);
        EXPECT_EQ(found->second, c.value);
        EXPECT_EQ(request.GetRange(), c.range);
    }
}

TEST(HttpRequestTest, SettersAddTheirHeaders) {
    HttpRequest request(HttpPut, "http://h/f");
    EXPECT_EQ(request.GetRange(), (std::pair<int64_t, int64_t>(-1, -1)));
    request.SetTransferEncoding(0);
    EXPECT_TRUE(request.GetHeaders().empty());
    request.SetTransferEncoding(1);
    request.SetContentType("text/xml");
    request.SetContentLength(-5);
    const HttpHeaderMap headers = request.GetHeaders();
    EXPECT_EQ(headers.at("transfer-encoding"), "chunked");
    EXPECT_EQ(headers.at("content-type"), "text/xml");
    EXPECT_EQ(headers.at("content-length"), "-5");
    EXPECT_EQ(request.GetContentLength(), -5);
}

TEST(HttpResponseTest, DefaultIsEmpty) {
    const HttpResponse response;
    EXPECT_EQ(response.m_statusCode, 0);
    EXPECT_EQ(response.m_statusClass, 0);
    EXPECT_EQ(response.m_errorCode, 0);
    EXPECT_TRUE(response.m_headers.empty());
}

// Content-Range values of RFC 7233 section 4.2 and broken ones.
TEST(HttpResponseTest, ContentRangeReadsFirstAndLastPositions) {
    struct Case {
        std::string value;
        std::pair<int64_t, int64_t> range;
    };
    const std::vector<Case> cases{
        {"bytes 42-1233/1234", {42, 1233}},
        {"bytes 42-1233/*", {42, 1233}},
        {" bytes 21010-47021/47022\r\n", {21010, 47021}},
        {"bytes */1234", {0, 0}},
        {"bytes 42-1233", {0, 0}},
        {"bytes=42-1233/1234", {0, 0}},
        {"bytes x-1/2", {0, 0}},
        {"bytes 99999999999999999999-1/2", {0, 0}},
        {"", {0, 0}},
    };
    for (const Case& c : cases) {
        HttpResponse response;
        response.m_headers["Content-Range"] = c.value;
        EXPECT_EQ(response.GetContentRange(), c.range) << c.value;
    }
    EXPECT_EQ(HttpResponse().GetContentRange(), (std::pair<int64_t, int64_t>(0, 0)));
}

TEST(HttpResponseTest, MoveKeepsTheHeaders) {
    HttpResponse source;
    source.m_statusCode = 206;
    source.m_headers["content-range"] = "bytes 1-2/3";
    HttpResponse target;
    target = std::move(source);
    EXPECT_EQ(target.m_statusCode, 206);
    EXPECT_EQ(target.GetContentRange(), (std::pair<int64_t, int64_t>(1, 2)));
}

}  // namespace
