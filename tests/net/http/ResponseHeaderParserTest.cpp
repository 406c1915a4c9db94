#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http/ResponseHeaderParser.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/net/NetTestSupport.h"

namespace {

size_t Feed(ResponseHeaderParser& parser, const std::string& line) {
    return parser.OnHeaderLine(line.data(), line.size());
}

TEST(ResponseHeaderParserTest, EachStatusLineStartsAFreshResponse) {
    HttpResponse response;
    nettest::CollectingSink sink;
    ResponseHeaderParser parser(response, sink);
    for (const char* line :
         {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 302 Found\r\n", "Location: /b\r\n",
          "X-ErrorCode: 17\r\n", "\r\n", "HTTP/1.1 200  OK \r\n", "X-ErrorCode: 1802\r\n",
          "X-ErrorMessage:  No node \r\n", "Set-Cookie: a\r\n", "set-cookie: b\r\n", "\r\n"}) {
        EXPECT_EQ(Feed(parser, line), std::string(line).size()) << line;
    }
    EXPECT_EQ(sink.statuses, (std::vector<int32_t>{100, 302, 200}));
    EXPECT_EQ(response.m_statusCode, 200);
    EXPECT_EQ(response.m_statusClass, 2);
    EXPECT_EQ(response.m_versionMajor, 1u);
    EXPECT_EQ(response.m_versionMinor, 1u);
    EXPECT_EQ(response.m_reasonPhrase, "OK");
    EXPECT_EQ(response.m_errorCode, 1802);
    EXPECT_EQ(response.m_errorMessage, "No node");
    EXPECT_EQ(response.m_headers.count("location"), 0u);
    EXPECT_EQ(response.m_headers.at("set-cookie"), "b");  // a later line replaces
}

TEST(ResponseHeaderParserTest, BrokenLinesAreLoggedAndSkipped) {
    logtest::DefaultLoggerCapture log;
    HttpResponse response;
    nettest::CollectingSink sink;
    ResponseHeaderParser parser(response, sink);
    Feed(parser, "HTTP/1.1 200 OK\r\n");
    for (const char* line : {"HTTP/1.1 abc\r\n", "HTTP/1.1-2/ x\r\n", "HTTP/1.1 2000 Big\r\n",
                             "no colon here\r\n", ": no name\r\n", "X-ErrorCode: 12abc\r\n"}) {
        Feed(parser, line);
    }
    EXPECT_EQ(response.m_statusCode, 200);
    EXPECT_EQ(response.m_errorCode, 0);  // a code that is no number is no code
    EXPECT_EQ(sink.headers.size(), 1u);
    EXPECT_TRUE(log.Contains("Failed to parse HTTP status line \"HTTP/1.1 abc\r\n\"."));
    EXPECT_TRUE(log.Contains("Failed to parse HTTP status line \"HTTP/1.1-2/ x\r\n\"."));
    EXPECT_TRUE(log.Contains("Failed to parse HTTP status line \"HTTP/1.1 2000 Big\r\n\"."));
    EXPECT_TRUE(log.Contains("Failed to parse HTTP header line \"no colon here\r\n\"."));
    EXPECT_TRUE(log.Contains("Failed to parse HTTP header line \": no name\r\n\"."));
}

}  // namespace
