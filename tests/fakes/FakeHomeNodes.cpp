/*
 * Answers the home-node lookup from a token-to-address map filled by Set. Answer pulls the token
 * out of the still-escaped query and looks it up under the lock, then writes the address as
 * compact JSON or leaves a 404 with no body; ParseFakeHomeNode splits the TOKEN=ADDRESS text that
 * Set is fed with.
 */
#include "tests/fakes/FakeHomeNodes.h"

#include <json/json.h>

#include <stdexcept>

namespace {

// Decodes %XX escapes and turns '+' into a space; a '%' with fewer than two characters after it is
// copied as it is, e.g. "a%20b+c" gives "a b c".
std::string FakeHomeNodeUnescape(const std::string& text) {
    std::string plain;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size()) {
            plain += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            plain += text[at] == '+' ? ' ' : text[at];
        }
    }
    return plain;
}

// Walks the &-separated pairs and unescapes the value of the first one that starts with "token=";
// a query with no such pair gives an empty string.
std::string FakeHomeNodeToken(const std::string& query) {
    size_t start = 0;
    while (start <= query.size()) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        if (pair.rfind("token=", 0) == 0) return FakeHomeNodeUnescape(pair.substr(6));
        start = end + 1;
    }
    return std::string();
}

}  // namespace

void FakeHomeNodes::Set(const std::string& token, const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_addresses[token] = address;
}

FakeNodeReply FakeHomeNodes::Answer(const std::string& query) const {
    FakeNodeReply reply;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_addresses.find(FakeHomeNodeToken(query));
    if (found == m_addresses.end()) {
        reply.status = 404;
        return reply;
    }
    Json::Value answer;
    answer["HomeNode"] = found->second;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    reply.body = Json::writeString(writer, answer);
    return reply;
}

// Splits at the first '=', so the address may itself hold '='; an empty token is refused, an empty
// address is not.
std::pair<std::string, std::string> ParseFakeHomeNode(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw std::invalid_argument("fake home node \"" + text + "\": expected TOKEN=ADDRESS");
    }
    return {text.substr(0, equals), text.substr(equals + 1)};
}
