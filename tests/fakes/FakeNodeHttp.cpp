/*
 * Serves the fake management node's plain HTTP side. Rule text from the command line or control
 * port becomes a FakeNodeRule. AddReply queues replies that Serve hands out first-match-first
 * while it records each request. Both run under one mutex, so connection threads and the test may
 * share an instance. FakeNodeReplyBytes and ParseFakeNodeRequest convert between these structs and
 * the bytes on the socket.
 */
#include "tests/fakes/FakeNodeHttp.h"

#include <set>
#include <sstream>
#include <stdexcept>

namespace {

// The whole text must parse: "12x" stops at used 2 of 3 and is rejected, and the exceptions stoi
// throws for empty or out-of-range text are caught and replaced with one message naming the rule.
int FakeNodeRuleNumber(const std::string& text, const std::string& what, const std::string& rule) {
    try {
        size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument("fake node reply \"" + rule + "\": " + what + " \"" + text + "\" is no number");
}

}  // namespace

FakeNodeRule ParseFakeNodeRule(const std::string& text) {
    // Without a line feed, npos makes head the whole text and leaves the body empty.
    const size_t lineEnd = text.find('\n');
    const std::string head = text.substr(0, lineEnd);
    const size_t equals = head.find('=');
    // An '=' at position 0 would leave an empty path.
    if (equals == std::string::npos || equals == 0) {
        throw std::invalid_argument("fake node reply \"" + head + "\": expected PATH=STATUS");
    }
    FakeNodeRule rule;
    std::string target = head.substr(0, equals);
    // The search starts at 1 so a leading "*" wildcard is not read as a count. The count is cut
    // off before the port, so "*@8080*2=500" gives count 2, then port 8080, then path "*".
    const size_t star = target.find('*', 1);
    if (star != std::string::npos) {
        rule.count = FakeNodeRuleNumber(target.substr(star + 1), "count", head);
        target.erase(star);
    }
    const size_t at = target.find('@');
    if (at != std::string::npos) {
        rule.port = FakeNodeRuleNumber(target.substr(at + 1), "port", head);
        target.erase(at);
    }
    rule.path = target;
    if (target != "*" && !FakeNodeHttp::IsNodePath(target)) {
        throw std::invalid_argument("fake node reply \"" + head + "\": \"" + target + "\" is no node path");
    }
    const std::string answer = head.substr(equals + 1);
    if (answer == "drop") {
        rule.reply.drop = true;
    } else if (answer == "silent") {
        rule.reply.silent = true;
    } else {
        // For "500:12:busy", status is 500, the error code "12" and the message "busy". Only the
        // first colon after the code splits, so the message may contain colons.
        const size_t colon = answer.find(':');
        rule.reply.status = FakeNodeRuleNumber(answer.substr(0, colon), "HTTP status", head);
        if (colon != std::string::npos) {
            const std::string error = answer.substr(colon + 1);
            const size_t split = error.find(':');
            rule.reply.errorCode = error.substr(0, split);
            // The code is checked to be numeric but kept as text for the header.
            FakeNodeRuleNumber(rule.reply.errorCode, "error code", head);
            if (split != std::string::npos) rule.reply.errorMessage = error.substr(split + 1);
        }
    }
    if (lineEnd != std::string::npos) rule.reply.body = text.substr(lineEnd + 1);
    return rule;
}

bool FakeNodeHttp::IsNodePath(const std::string& path) {
    static const std::set<std::string> paths = {
        "auth", "storage_batch", "storage", "update_storage", "accountnode", "config", "profile",
        "anti_crypto_options", "certificates", "accountstatistics", "stat", "reserve_storage",
        "remote_installation_scan", "remote_installation_status", "unattended_create_account",
        "account_takeover", "reinstallation", "upload_encryption_key", "verify_encryption_key", "homenode"};
    // One leading slash and any query are dropped, so "/auth?x=1" matches "auth".
    std::string name = path.substr(0, path.find('?'));
    if (!name.empty() && name[0] == '/') name.erase(0, 1);
    return paths.count(name) != 0;
}

void FakeNodeHttp::AddReply(const std::string& path, const FakeNodeReply& reply, int port, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.push_back({path, port, count, reply});
}

void FakeNodeHttp::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.clear();
    m_requests.clear();
}

std::vector<FakeNodeRequest> FakeNodeHttp::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<FakeNodeRequest> FakeNodeHttp::Requests(const std::string& path) const {
    std::vector<FakeNodeRequest> selected;
    // The copy is taken under the lock; the filtering then runs without it.
    for (const FakeNodeRequest& request : Requests()) {
        if (request.path == path) selected.push_back(request);
    }
    return selected;
}

FakeNodeReply FakeNodeHttp::Serve(const FakeNodeRequest& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
    // Entries are tried in insertion order, and spent ones (remaining 0) are skipped. With
    // "auth*1=500" then "auth=200", the first auth request gets 500 and every later one gets 200.
    // A remaining of -1 is never decremented, so it matches for ever.
    for (Entry& entry : m_replies) {
        if ((entry.path == request.path || entry.path == "*") &&
            (entry.port == 0 || entry.port == request.port) && entry.remaining != 0) {
            if (entry.remaining > 0) --entry.remaining;
            return entry.reply;
        }
    }
    FakeNodeReply missing;
    missing.status = 404;
    // A false `scripted` lets callers tell this default 404 from a scripted one.
    missing.scripted = false;
    return missing;
}

std::string FakeNodeReplyBytes(const FakeNodeReply& reply) {
    std::ostringstream bytes;
    bytes << "HTTP/1.1 " << reply.status << " Fake Node\r\n"
          << "Content-Type: text/plain\r\nContent-Length: " << reply.body.size() << "\r\n";
    if (!reply.errorCode.empty()) bytes << "x-errorcode: " << reply.errorCode << "\r\n";
    if (!reply.errorMessage.empty()) bytes << "x-errormessage: " << reply.errorMessage << "\r\n";
    // Extra head lines come before "Connection: close", and the blank line then ends the head
    // ahead of the body.
    bytes << reply.headLines << "Connection: close\r\n\r\n" << reply.body;
    return bytes.str();
}

FakeNodeRequest ParseFakeNodeRequest(const std::string& bytes, int port) {
    FakeNodeRequest request;
    request.port = port;
    // Only the head, up to the first blank line, is parsed.
    std::istringstream lines(bytes.substr(0, bytes.find("\r\n\r\n")));
    std::string line;
    std::getline(lines, line);
    std::istringstream requestLine(line);
    std::string target;
    requestLine >> request.method >> target;
    // A request line without a target yields just the port and perhaps the method.
    if (target.empty()) return request;
    const size_t question = target.find('?');
    // For "/stat?id=3", question is 5, so the path is substr(1, 4), "stat", and the query is
    // "id=3".
    request.path = target.substr(target[0] == '/' ? 1 : 0, question == std::string::npos
                                                               ? std::string::npos
                                                               : question - (target[0] == '/' ? 1 : 0));
    if (question != std::string::npos) request.query = target.substr(question + 1);
    while (std::getline(lines, line)) {
        // getline splits on '\n' only, leaving each CRLF line's '\r' to strip.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        // Names are lower-cased so "Authorization" matches in any case.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "authorization") request.authorization = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return request;
}
