#pragma once

#include <json/value.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/fakes/FakeJsonApi.h"
#include "tests/fakes/FakeRules.h"

// A storage node's restore service: JSON-RPC at "/restoreservice/json/v1"
// (POST) and its status probe (GET on the same path). One device logs in
// with "Login" and gets a visa; every other method needs a visa it issued
// (else -32603 with data 405). Lists come from canned JSON arrays; node
// children are paged, a page of `pageSize` items a call, with the token
// "page-N" of the next page and "" after the last. Rules name the method
// after "Restore." ("Restore.EnumerateSessions*2=server-fault:14000:busy").
// Safe for concurrent connections.
class FakeRestoreService {
public:
    // What the probe answers; `silentMilliseconds` > 0 waits that long
    // before closing without an answer.
    struct Probe {
        int status = 200;
        std::string body = "OK";
        int silentMilliseconds = 0;
    };

    FakeRestoreService(FakeRules& rules, const std::atomic<bool>& stopping) : m_rules(rules), m_stopping(stopping) {}

    void SetDevice(const std::string& name, const std::string& password);
    // The "result" of a list method (EnumerateSessions, EnumerateCabinets, ...).
    void SetList(const std::string& method, const Json::Value& items);
    // Children of one node, handed out by GetNodeChildren in pages.
    void SetChildren(int parentNodeId, const Json::Value& nodes, int pageSize);
    void SetProbe(const Probe& probe);
    // Every visa issued so far stops being accepted.
    void ExpireVisas();

    // The tokens GetNodeChildren received, in order.
    std::vector<std::string> ReceivedTokens() const;
    int Logins() const;

    FakeJsonReply Answer(int port, const std::string& body);
    Probe ProbeAnswer() const;

private:
    Json::Value Children(const Json::Value& params);

    FakeRules& m_rules;
    const std::atomic<bool>& m_stopping;
    mutable std::mutex m_mutex;
    std::string m_deviceName = "device";
    std::string m_devicePassword = "password";
    std::map<std::string, Json::Value> m_lists;
    std::map<int, std::pair<Json::Value, int>> m_children;
    std::set<std::string> m_visas;
    std::vector<std::string> m_tokens;
    Probe m_probe;
    int m_logins = 0;
    int m_nextVisa = 1;
};
