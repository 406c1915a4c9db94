#pragma once

#include <map>
#include <mutex>
#include <string>

#include "tests/fakes/FakeNodeHttp.h"

// The management service's "homenode?token=T": the address of the node
// that serves the account with token T, as {"HomeNode":"ADDRESS"}. An
// unknown token gets 404. Thread-safe.
class FakeHomeNodes {
public:
    static constexpr const char* kPath = "homenode";

    void Set(const std::string& token, const std::string& address);
    // The reply to a request's query (still escaped).
    FakeNodeReply Answer(const std::string& query) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_addresses;
};

// "TOKEN=ADDRESS", as the process takes it; throws std::invalid_argument.
std::pair<std::string, std::string> ParseFakeHomeNode(const std::string& text);
