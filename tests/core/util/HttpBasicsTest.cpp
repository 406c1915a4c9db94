/*
 * Tests the HTTP helpers: method names, status-code classes, parsing of status and header lines,
 * HTTP date parsing, and extraction of the last path segment.
 */
#include "core/util/HttpBasics.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/AssertionRecorder.h"

TEST(HttpBasicsTest, MethodNames) {
    testsupport::AssertionRecorder assertions;
    EXPECT_EQ(HttpMethodName(HttpPropfind), "PROPFIND");
    EXPECT_EQ(HttpMethodName(HttpGet), "GET");
    EXPECT_EQ(HttpMethodName(HttpMove), "MOVE");
    // Method 10 is out of range, so the result is an empty name plus one recorded assertion.
    EXPECT_EQ(HttpMethodName(10), "");
    EXPECT_EQ(assertions.Expressions().size(), 1u);
}

TEST(HttpBasicsTest, StatusClasses) {
    EXPECT_FALSE(IsHttpSuccess(199));
    EXPECT_TRUE(IsHttpSuccess(204));
    EXPECT_FALSE(IsHttpSuccess(300));
    // 408, 502 and 504 count as retryable. 500 and 503 do not; they count as server-unavailable
    // instead.
    for (int status : {408, 502, 504}) EXPECT_TRUE(IsRetryableHttpStatus(status)) << status;
    for (int status : {500, 503}) {
        EXPECT_FALSE(IsRetryableHttpStatus(status)) << status;
        EXPECT_TRUE(IsServerUnavailableHttpStatus(status)) << status;
    }
    EXPECT_TRUE(IsUnauthorizedHttpStatus(401));
    // Only CRLF ends the header block; a bare LF does not.
    EXPECT_TRUE(IsHeaderBlockEnd("\r\n"));
    EXPECT_FALSE(IsHeaderBlockEnd("\n"));
    EXPECT_TRUE(IsHttpStatusLine("HTTP/"));
    EXPECT_FALSE(IsHttpStatusLine("HTTP"));
}

TEST(HttpBasicsTest, StatusLines) {
    uint32_t major = 0, minor = 0, code = 0, statusClass = 0;
    std::string reason;
    ASSERT_TRUE(ParseHttpStatusLine("HTTP/1.1 207 Multi-Status\r\n", major, minor, code,
                                    statusClass, reason));
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 1u);
    EXPECT_EQ(code, 207u);
    EXPECT_EQ(statusClass, 2u);
    EXPECT_EQ(reason, "Multi-Status");
    // A truncated status code and a wrong protocol name both fail the parse.
    EXPECT_FALSE(ParseHttpStatusLine("HTTP/1.1 20", major, minor, code, statusClass, reason));
    EXPECT_FALSE(ParseHttpStatusLine("HTTX/1.1 200 OK\r\n", major, minor, code, statusClass, reason));
}

TEST(HttpBasicsTest, HeaderLines) {
    std::string name, value;
    ASSERT_TRUE(ParseHttpHeaderLine("Content-Length: 42\r\n", name, value));
    // The header name is lower-cased, and the value loses its leading space and trailing CRLF.
    EXPECT_EQ(name, "content-length");
    EXPECT_EQ(value, "42");
    // A colon alone is enough for a header line, even when the name before it is empty.
    ASSERT_TRUE(ParseHttpHeaderLine(":x", name, value));
    EXPECT_EQ(name, "");
    EXPECT_FALSE(ParseHttpHeaderLine("no colon", name, value));
    EXPECT_FALSE(ParseHttpHeaderLine("", name, value));
}

TEST(HttpBasicsTest, Dates) {
    EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    const int64_t now = std::time(nullptr);
    // A date cut short does not parse; the result falls back to about the current time, so the
    // check allows 5 seconds of drift.
    const int64_t shortText = ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GM");
    EXPECT_LE(std::abs(shortText - now), 5);
}

TEST(HttpBasicsTest, LastPathSegment) {
    // A trailing slash is ignored and the segment is percent-decoded. A path of just "/" comes
    // back unchanged.
    EXPECT_EQ(GetLastPathSegment("/dav/folder%20a/"), "folder a");
    EXPECT_EQ(GetLastPathSegment("/"), "/");
    EXPECT_EQ(GetLastPathSegment("name"), "name");
    EXPECT_EQ(GetLastPathSegment(""), "");
}
