#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The management nodes' own HTTP interface ("auth", "config", "stat" ...)
// served beside the SOAP service: scripted replies per path, and a record
// of every request. A path without a reply gets 404.
struct FakeNodeReply {
    int status = 200;
    std::string body;
    std::string errorCode;     // "x-errorcode" when not empty
    std::string errorMessage;  // "x-errormessage" when not empty
    bool drop = false;         // close the connection without an answer
    bool silent = false;       // say nothing until the client hangs up (60 s at most), then close
    bool scripted = true;      // false: no reply was scripted for the request
    std::string headLines;     // further lines of the head, each with its CRLF
};

struct FakeNodeRequest {
    int port = 0;
    std::string method;
    std::string path;   // without the leading "/" and the query
    std::string query;  // as sent, still escaped
    std::string authorization;
    std::string body;
};

class FakeNodeHttp {
public:
    // The paths the fake serves as a management node.
    static bool IsNodePath(const std::string& path);

    // Replies to `path` (or "*") on `port` (0: every port), `count` times
    // (-1: for ever); earlier replies are used first.
    void AddReply(const std::string& path, const FakeNodeReply& reply, int port = 0, int count = -1);
    void Clear();
    std::vector<FakeNodeRequest> Requests() const;
    // The requests to one path, in order.
    std::vector<FakeNodeRequest> Requests(const std::string& path) const;

    // Records the request and gives the reply to send.
    FakeNodeReply Serve(const FakeNodeRequest& request);

private:
    struct Entry {
        std::string path;
        int port;
        int remaining;
        FakeNodeReply reply;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_replies;
    std::vector<FakeNodeRequest> m_requests;
};

// A scripted node reply as text, for the process and its control port:
// "PATH[@PORT][*COUNT]=STATUS[:ERRORCODE[:MESSAGE]]", "PATH...=drop" or "PATH...=silent",
// then optionally a line feed and the body. Throws std::invalid_argument
// naming what is wrong.
struct FakeNodeRule {
    std::string path;
    int port = 0;
    int count = -1;
    FakeNodeReply reply;
};
FakeNodeRule ParseFakeNodeRule(const std::string& text);

// The HTTP reply bytes, always ending the connection.
std::string FakeNodeReplyBytes(const FakeNodeReply& reply);
// Reads the request line and the "Authorization" header of raw request bytes.
FakeNodeRequest ParseFakeNodeRequest(const std::string& bytes, int port);
