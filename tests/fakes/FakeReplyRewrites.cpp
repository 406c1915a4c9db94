/*
 * Builds replacement HTTP replies, and lengthens one head line of an existing reply, by working on
 * the raw text.
 */
#include "tests/fakes/FakeReplyRewrites.h"

#include <algorithm>

std::string FakeReplacedReply(const std::string& body, const std::string& contentType, int status) {
    // A status of 0 or below, or 200, gives "200 OK". Any other gets a fixed reason phrase, so 503
    // gives "503 Fake Status".
    const std::string line = status > 0 && status != 200 ? std::to_string(status) + " Fake Status" : "200 OK";
    return "HTTP/1.1 " + line + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string FakeLongHeadReply(const std::string& reply, const FakeRule& rule) {
    const size_t statusEnd = reply.find("\r\n");
    if (statusEnd == std::string::npos) return reply;
    const size_t length = static_cast<size_t>(std::max(rule.number, 0));
    if (rule.text == "status") {
        std::string status = reply.substr(0, statusEnd);
        // A 15-byte status line padded to 20 gets " kkkk", which is 1+4 bytes. A line already that
        // long is left alone.
        if (status.size() < length) status += " " + std::string(length - status.size() - 1, 'k');
        return status + reply.substr(statusEnd);
    }
    const std::string name = "X-Padding: ";
    // The header is never shorter than its 11-byte name.
    const std::string header = name + std::string(length > name.size() ? length - name.size() : 0, 'a');
    return reply.substr(0, statusEnd + 2) + header + "\r\n" + reply.substr(statusEnd + 2);
}
