// The fake's "/jsonapi" table mode as a client sees it over plain HTTP:
// canned results set through the control path, the calls it received read
// back through it, and what happens to methods the table does not hold.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <json/json.h>

#include <string>
#include <utility>

#include "tests/fakes/FakeServer.h"

namespace {

// One plain HTTP POST; the whole reply, headers and body.
std::string FakeJsonTablePost(int port, const std::string& path, const std::string& body) {
    // A raw TCP socket, so the reply comes back byte for byte, status line and headers included.
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A 10-second receive timeout keeps a silent server from blocking the read for good; recv then
    // returns -1 and the loop ends with what arrived.
    timeval timeout{10, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // A failed connect returns "no connection", which has no blank line, so FakeJsonTableBody
    // turns it into a null value.
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return "no connection";
    }
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[512];
    ssize_t count = 0;
    // Reads until the peer closes or the timeout ends the wait; the reply's Content-Length is not
    // used, and the request asks for "Connection: close".
    while ((count = ::recv(descriptor, buffer, sizeof buffer, 0)) > 0) {
        reply.append(buffer, static_cast<size_t>(count));
    }
    ::close(descriptor);
    return reply;
}

Json::Value FakeJsonTableBody(const std::string& reply) {
    // The body is everything after the first blank line; with no blank line an empty string is
    // parsed, leaving `body` null, whose size() is 0.
    const size_t split = reply.find("\r\n\r\n");
    Json::Value body;
    Json::Reader().parse(split == std::string::npos ? std::string() : reply.substr(split + 4), body);
    return body;
}

class FakeJsonTableTest : public ::testing::Test {
protected:
    // Each test gets a fresh server on its one plain port and a logged-in session; that Login is
    // the first call the table records, so calls[0] below is "Login".
    FakeJsonTableTest() : m_server(FakeServerOptions()), m_port(m_server.PlainPorts()[0]) {
        m_visa = Call("Login", R"({"partner":"Acme","username":"admin","password":"secret"})")["visa"].asString();
    }

    std::string Control(const std::string& command, const std::string& body = std::string()) {
        return FakeJsonTablePost(m_port, "/control/" + command, body);
    }

    // The reply to one JSON-RPC request with the session's visa.
    Json::Value Call(const std::string& method, const std::string& params) {
        // With an empty visa the "visa" member is left out; otherwise it follows params, e.g.
        // `,"visa":"V"` just before the closing brace.
        const std::string visa = m_visa.empty() ? std::string() : R"(,"visa":")" + m_visa + "\"";
        const std::string request =
            R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + visa + "}";
        return FakeJsonTableBody(FakeJsonTablePost(m_port, "/jsonapi", request));
    }

    FakeServer m_server;
    int m_port;
    std::string m_visa;
};

TEST_F(FakeJsonTableTest, CannedResultsAnswerTheirMethodsAndCallsAreKept) {
    ASSERT_FALSE(m_visa.empty());
    // The first 20 characters are the status line's start, so this checks the status code and the
    // "Control" reason only.
    EXPECT_EQ(Control("json-result", R"(GetThing={"result":{"Id":7},"extra":[1]})").substr(0, 20),
              "HTTP/1.1 200 Control");
    // The table answers before the fake's own methods, and a later answer replaces an earlier one.
    EXPECT_EQ(Control("json-result", R"(EnumerateStorages={"result":[]})").substr(0, 20), "HTTP/1.1 200 Control");
    EXPECT_EQ(Control("json-result", R"(EnumerateStorages={"result":null})").substr(0, 20), "HTTP/1.1 200 Control");

    struct Case {
        const char* method;
        const char* params;
        const char* result;  // compact; "" for an error reply
        int errorCode;
    };
    // The canned text becomes the reply's "result" member as it stands, nested "result" and
    // "extra" included; written compactly its members come in name order, hence "extra" first.
    // GetOther has no canned answer and gets error -32601.
    const Case cases[] = {
        {"GetThing", R"({"b":[2,1],"a":"x"})", R"({"extra":[1],"result":{"Id":7}})", 0},
        {"EnumerateStorages", R"({"partnerId":12})", R"({"result":null})", 0},
        {"GetOther", "null", "", -32601},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const Json::Value reply = Call(c.method, c.params);
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        // On a success reply["error"]["code"] is null and asInt() gives 0, which matches errorCode
        // 0.
        EXPECT_EQ(reply.isMember("result") ? Json::writeString(builder, reply["result"]) : std::string(), c.result);
        EXPECT_EQ(reply["error"]["code"].asInt(), c.errorCode);
        // Only successful replies carry a renewed visa.
        EXPECT_EQ(reply.isMember("visa"), c.errorCode == 0);
    }
    // A call without a known visa is refused, but kept like every other.
    m_visa = "nobody";
    // "nobody" is no visa the fake issued, so the call is refused with error data 1701.
    EXPECT_EQ(Call("GetThing", "{}")["error"]["data"].asInt(), 1701);

    // Five calls: the constructor's Login, the three cases and the refused GetThing. calls[3] is
    // GetOther, whose params were JSON null.
    Json::Value calls = FakeJsonTableBody(Control("json-calls"));
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0]["method"].asString(), "Login");
    EXPECT_EQ(calls[1]["method"].asString(), "GetThing");
    EXPECT_EQ(calls[1]["params"]["b"][0].asInt(), 2);
    EXPECT_EQ(calls[2]["params"]["partnerId"].asInt(), 12);
    EXPECT_TRUE(calls[3]["params"].isNull());
    EXPECT_EQ(calls[4]["method"].asString(), "GetThing");
    EXPECT_EQ(m_server.JsonTable().Calls().size(), 5u);

    // Clearing forgets the answers and the calls.
    EXPECT_EQ(Control("clear").substr(0, 20), "HTTP/1.1 200 Control");
    // The reply body after clearing has size 0, whether it parses to an empty array or to null.
    EXPECT_EQ(FakeJsonTableBody(Control("json-calls")).size(), 0u);
    EXPECT_TRUE(m_server.JsonTable().Calls().empty());
    EXPECT_FALSE(m_server.JsonTable().Result("GetThing").has_value());
}

TEST_F(FakeJsonTableTest, MalformedAnswersAreRefusedNamingWhatIsWrong) {
    // Each malformed text gets a 400 whose body names the problem: JSON that does not parse after
    // "=", no "=", and an empty method name.
    const std::pair<const char*, const char*> cases[] = {
        {"GetThing={", "the canned result of GetThing is no JSON"},
        {"GetThing", "a JSON answer is METHOD=RESULT, not \"GetThing\""},
        {"={}", "a JSON answer is METHOD=RESULT, not \"={}\""},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const std::string reply = Control("json-result", text);
        EXPECT_EQ(reply.substr(0, 20), "HTTP/1.1 400 Control");
        EXPECT_NE(reply.find(message), std::string::npos) << reply;
    }
    // None of the refused answers leaves a result for GetThing behind.
    EXPECT_FALSE(m_server.JsonTable().Result("GetThing").has_value());
}

}  // namespace
