#include "core/util/Uri.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/Exception.h"

TEST(UriTest, FullUriRoundTrip) {
    const Uri uri =
        Uri::Parse("https://us%40r:p%40ss@example.com:443/dir/a%20b?x=1&y=2&x=3");
    EXPECT_EQ(uri.Scheme, "https");
    EXPECT_EQ(uri.User, "us@r");
    EXPECT_EQ(uri.Password, "p@ss");
    EXPECT_EQ(uri.Host, "example.com");
    EXPECT_EQ(uri.Port, "443");
    EXPECT_EQ(uri.Path, "/dir/a b");
    std::string order;
    for (const auto& [name, value] : uri.GetQueryParameters()) order += name + "=" + value + ";";
    EXPECT_EQ(order, "x=1;x=3;y=2;");
    EXPECT_EQ(uri.ToString(), "https://us%40r:p%40ss@example.com:443/dir/a%20b?x=1&x=3&y=2");
    const Uri again = Uri::Parse(uri.ToString());
    EXPECT_EQ(again.User, "us@r");
    EXPECT_EQ(again.Password, "p@ss");
    EXPECT_EQ(again.Host, "example.com");
    EXPECT_EQ(uri.ToString(Uri::PathComponent | Uri::QueryComponent), "/dir/a%20b?x=1&x=3&y=2");
}

TEST(UriTest, PasswordNeverPrintedInClear) {
    const Uri uri = Uri::Parse("mysql://root:secret@127.0.0.1:3306/db");
    std::ostringstream printed;
    printed << uri;
    EXPECT_EQ(printed.str(), "mysql://root:***@127.0.0.1:3306/db");
    EXPECT_EQ(printed.str().find("secret"), std::string::npos);
}

TEST(UriTest, ParsingTable) {
    const struct {
        const char* text;
        const char* scheme;
        const char* host;
        const char* port;
        const char* path;
    } cases[] = {
        {"host:8080/path", "", "host", "8080", "/path"},
        {"file:///C:/data", "file", "", "", "C:/data"},
        {"sqlite:///var/lib/db.sqlite", "sqlite", "", "", "/var/lib/db.sqlite"},
        {"https://example.com", "https", "example.com", "", ""},
        {"host/p?u=http://x", "host/p?u=http", "x", "", ""},
        {"", "", "", "", ""},
        {"a%20b", "", "a b", "", ""},
    };
    for (const auto& c : cases) {
        const Uri uri = Uri::Parse(c.text);
        EXPECT_EQ(uri.Scheme, c.scheme) << c.text;
        EXPECT_EQ(uri.Host, c.host) << c.text;
        EXPECT_EQ(uri.Port, c.port) << c.text;
        EXPECT_EQ(uri.Path, c.path) << c.text;
    }
}

TEST(UriTest, QueryEdgeCases) {
    const Uri uri = Uri::Parse("https://h/p?a=1&&b&c=x+y");
    std::string value;
    ASSERT_TRUE(uri.GetQueryParameter("a", value));
    EXPECT_EQ(value, "1");
    ASSERT_TRUE(uri.GetQueryParameter("b", value));
    EXPECT_EQ(value, "");
    ASSERT_TRUE(uri.GetQueryParameter("c", value));
    EXPECT_EQ(value, "x y");
    EXPECT_FALSE(uri.GetQueryParameter("d", value));
    EXPECT_EQ(uri.GetQueryParameters().size(), 3u);
}

TEST(UriTest, PathOperations) {
    const struct {
        const char* path;
        const char* segment;
        const char* result;
    } appends[] = {{"", "x", "/x"}, {"/a/", "/x", "/a//x"}, {"/a/", "x", "/a/x"}, {"/a", "", "/a/"}};
    for (const auto& c : appends) {
        Uri uri;
        uri.Path = c.path;
        EXPECT_EQ(uri.AppendPath(c.segment).GetPath(), c.result) << c.path << "+" << c.segment;
    }
    Uri uri;
    uri.SetPath("a/b/");
    EXPECT_EQ(uri.GetPath(), "/a/b/");
    EXPECT_EQ(uri.GetParent().GetPath(), "/a");
    EXPECT_EQ(uri.GetParent().GetParent().GetPath(), "");
    try {
        uri.GetParent().GetParent().GetParent();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 101);
        EXPECT_STREQ(e.what(), "Parent URI not found");
    }
    EXPECT_EQ(Uri(Uri::Parse("https://h/base"), "child").ToString(), "https://h/base/child");
}

TEST(NetworkAddressTest, ParseAndOrder) {
    const NetworkAddress withPort = NetworkAddress::Parse("name:8080");
    EXPECT_EQ(withPort.Host, "name");
    EXPECT_EQ(withPort.Port, "8080");
    EXPECT_EQ(NetworkAddress::Parse("plain").ToString(), "plain");
    EXPECT_EQ(NetworkAddress::Parse("::1").Port, ":1");
    EXPECT_TRUE(NetworkAddress("a", "2") < NetworkAddress("b", "1"));
    EXPECT_TRUE(NetworkAddress("a", "1") < NetworkAddress("a", "2"));
    NetworkAddress picked("a", "1");
    picked.Picked = true;
    EXPECT_FALSE(picked == NetworkAddress("a", "1"));
    EXPECT_FALSE(picked < NetworkAddress("a", "1"));
}
