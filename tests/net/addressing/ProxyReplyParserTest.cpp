#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/addressing/HttpProxyTunnel.h"
#include "net/addressing/ProxyReplyParser.h"

namespace {

enum class Verdict { Waiting, Complete, Refused, Malformed };

Verdict Parse(const std::string& reply) {
    ProxyReplyParser parser;
    for (char c : reply) parser.Consume(c);
    if (!parser.IsValid()) return Verdict::Malformed;
    if (!parser.IsComplete()) return Verdict::Waiting;
    return parser.IsSuccess() ? Verdict::Complete : Verdict::Refused;
}

TEST(ProxyReplyParserTest, OnlyACompleteTwoHundredOpensTheTunnel) {
    struct Case {
        const char* name;
        std::string reply;
        Verdict verdict;
    };
    const std::vector<Case> cases{
        {"established", "HTTP/1.1 200 Connection established\r\n\r\n", Verdict::Complete},
        {"with headers", "HTTP/1.0 200 OK\r\nProxy-Agent: x\r\n\r\n", Verdict::Complete},
        {"with a body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", Verdict::Complete},
        {"body still coming", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", Verdict::Waiting},
        {"no empty line yet", "HTTP/1.1 200 OK\r\n", Verdict::Waiting},
        {"no blank after the code", "HTTP/1.1 200\r\n\r\n", Verdict::Waiting},
        {"authentication wanted", "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n",
         Verdict::Refused},
        {"bad gateway with a body", "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 2\r\n\r\nno",
         Verdict::Refused},
        {"code that is no number", "HTTP/1.1 2xx OK\r\n\r\n", Verdict::Refused},
        {"no blank after the colon", "HTTP/1.1 200 OK\r\nServer:x\r\n\r\n", Verdict::Malformed},
        {"length in other letters", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nab",
         Verdict::Malformed},
        {"bytes beyond the body", "HTTP/1.1 200 OK\r\n\r\nextra", Verdict::Malformed},
        // The reason runs to a CR; the size limit or the caller's time limit ends the wait.
        {"bare line feeds", "HTTP/1.1 200 OK\n\n", Verdict::Waiting},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\n", Verdict::Malformed},
        {"endless header", "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'a'), Verdict::Malformed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.reply), c.verdict) << c.name;
    }
}

TEST(ProxyReplyParserTest, AFirstHeaderValueIsKept) {
    ProxyReplyParser parser;
    for (char c : std::string("HTTP/1.1 200 Fine now\r\nA: 1\r\nA: 2\r\n\r\n")) parser.Consume(c);
    EXPECT_EQ(parser.Version(), "HTTP/1.1");
    EXPECT_EQ(parser.StatusCode(), "200");
    EXPECT_EQ(parser.Reason(), "Fine now");
    EXPECT_EQ(parser.Headers().at("A"), "1");
}

TEST(HttpProxyTunnelTest, TheConnectRequestAuthenticatesOnlyWithBothCredentials) {
    ProxySettings proxy;
    proxy.m_type = ProxyType::HTTP;
    const std::string bare = "CONNECT node:443 HTTP/1.1\r\nHost: node:443\r\n\r\n";
    EXPECT_EQ(HttpProxyTunnel::BuildRequest("node:443", proxy), bare);
    proxy.m_userName = "Aladdin";
    EXPECT_EQ(HttpProxyTunnel::BuildRequest("node:443", proxy), bare);
    proxy.m_password = "open sesame";
    // The example of RFC 7617, section 2.
    EXPECT_EQ(HttpProxyTunnel::BuildRequest("node:443", proxy),
              "CONNECT node:443 HTTP/1.1\r\nHost: node:443\r\n"
              "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n");
    proxy.m_userName.clear();
    EXPECT_EQ(HttpProxyTunnel::BuildRequest("node:443", proxy), bare);
}

}  // namespace
