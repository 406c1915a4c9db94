#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/http/HttpTraceMasking.h"

namespace {

TEST(HttpTraceMaskingTest, SecretsNeverReachTheTrace) {
    struct Case {
        std::string text;
        std::optional<std::string> masked;
    };
    const std::vector<Case> cases{
        {"GET /auth?user=a&password=abc HTTP/1.1\r\nHost: h:443\r\n",
         "GET /auth?user=a&password=*** HTTP/1.1Host: h:443"},
        {"GET /x?Password=abc&y=1", "GET /x?Password=***&y=1"},
        // A value at the very end is masked too.
        {"POST /x?token=abcdef", "POST /x?token=******"},
        {"GET /x?visa=v1;passphrase=pp&encryptionKey=k1 ",
         "GET /x?visa=**;passphrase=**&encryptionKey=** "},
        {"Authorization: Basic dXNlcjpwYXNz\r\n", "Authorization:***"},
        {"proxy-authorization: Basic abc\r\n", "proxy-authorization:***"},
        {"Proxy-Authorization: Basic abc\r\nHost: h\r\n", "Proxy-Authorization:***Host: h"},
        {"Connected to https://user:secret@node/ now", "Connected to https://user:***@node/ now"},
        {"name=value&other=1", "name=value&other=1"},
        {"USER PASS secret", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskTraceText(c.text), c.masked) << c.text;
    }
}

TEST(HttpTraceMaskingTest, AddedNamesAreMaskedAsWholeParameterNames) {
    AddSecretTraceParameterName("QW");
    struct Case {
        std::string text;
        std::string masked;
    };
    const std::vector<Case> cases{
        {"GET /stat?AU=dev&qw=secret&token=t HTTP/1.1", "GET /stat?AU=dev&qw=******&token=* HTTP/1.1"},
        {"GET /stat?QW=s", "GET /stat?QW=*"},
        {"QW=first line", "QW=***** line"},
        // Only the whole name: a longer name that ends in it stays.
        {"GET /x?XQW=v&QWX=w", "GET /x?XQW=v&QWX=w"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskTraceText(c.text), c.masked) << c.text;
    }
}

}  // namespace
