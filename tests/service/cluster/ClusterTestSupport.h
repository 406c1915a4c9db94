#pragma once

#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/util/RetryableActionException.h"
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "tests/support/ErrorText.h"

// A node provider over a fixed list that records what the session asks.
class RecordingNodeProvider : public IManagementNodeProvider {
public:
    explicit RecordingNodeProvider(const std::vector<std::string>& hosts) {
        for (const std::string& host : hosts) nodes.push_back(Location(host));
    }

    static ManagementNodeLocation Location(const std::string& host) {
        ManagementNodeLocation location;
        location.Address = NetworkAddress::Parse(host);
        return location;
    }

    std::unique_ptr<IForwardIterator<ManagementNodeLocation>> EnumerateLocations() override {
        ++enumerations;
        return std::make_unique<Snapshot>(nodes);
    }
    void Refresh(const ProxySettings&) override {
        ++refreshes;
        if (refreshFails) throw Exception("refresh failed", 101);
    }
    void MarkFailed(const ManagementNodeLocation& node) override {
        failed.push_back(node.Address.ToString());
        for (auto it = nodes.begin(); it != nodes.end(); ++it) {
            if (*it == node) {
                ManagementNodeLocation moved = *it;
                nodes.erase(it);
                nodes.push_back(moved);
                break;
            }
        }
    }

    std::vector<ManagementNodeLocation> nodes;
    std::vector<std::string> failed;
    int refreshes = 0;
    int enumerations = 0;
    bool refreshFails = false;

private:
    class Snapshot : public IForwardIterator<ManagementNodeLocation> {
    public:
        explicit Snapshot(std::vector<ManagementNodeLocation> nodes) : m_nodes(std::move(nodes)) {}
        bool Next(ManagementNodeLocation& item) override {
            if (m_next >= m_nodes.size()) return false;
            item = m_nodes[m_next++];
            return true;
        }

    private:
        std::vector<ManagementNodeLocation> m_nodes;
        size_t m_next = 0;
    };
};

// What each node does with the calls it gets, in turn: "ok", "lost"
// (NoConnectionException), or an error code as text; the last outcome
// repeats. Every attempt is recorded as "host:Operation" in order.
struct NodeScript {
    std::map<std::string, std::deque<std::string>> outcomes;
    std::vector<std::string> attempts;
    std::vector<std::string> sessionsMade;
    std::string failCreationFor;

    void Play(const std::string& host, const std::string& operation) {
        attempts.push_back(host + ":" + operation);
        std::deque<std::string>& queue = outcomes[host];
        const std::string outcome = queue.empty() ? "ok" : queue.front();
        if (queue.size() > 1) queue.pop_front();
        if (outcome == "ok") return;
        const std::string text = host + " says " + outcome;
        if (outcome == "lost") throw NoConnectionException(text, 206);
        throw Exception(text, std::stoi(outcome));
    }
};

// A per-node session whose storage calls follow the script; everything
// else is the real SOAP session's, which sends nothing until called.
class ScriptedNodeSession : public SoapManagementServiceSession {
public:
    ScriptedNodeSession(NodeScript& script, std::string host)
        : SoapManagementServiceSession("https://" + host + "/manserv", "", [] {}, 0, BrandingIdentityPair(),
                                       SessionOptions(), 0, false),
          m_script(script),
          m_host(std::move(host)) {}

    std::unique_ptr<IForwardIterator<StorageInfo>> EnumerateStorages(int32_t) override {
        m_script.Play(m_host, "EnumerateStorages");
        return std::make_unique<OneStorage>(m_host);
    }
    int32_t AddStorage(const StorageInfo&) override {
        m_script.Play(m_host, "AddStorage");
        return 7;
    }
    StorageInfo GetStorageInfo(int32_t) override {
        m_script.Play(m_host, "GetStorageInfo");
        StorageInfo info;
        info.Name = OptionalNonEmptyString(m_host);
        return info;
    }

private:
    // One storage named after the node that answered.
    class OneStorage : public IForwardIterator<StorageInfo> {
    public:
        explicit OneStorage(std::string host) : m_host(std::move(host)) {}
        bool Next(StorageInfo& item) override {
            if (m_done) return false;
            m_done = true;
            item.Name = OptionalNonEmptyString(m_host);
            return true;
        }

    private:
        std::string m_host;
        bool m_done = false;
    };

    NodeScript& m_script;
    std::string m_host;
};

inline void UseScriptedNodes(ClusterAwareSoapManagementServiceSession& session, NodeScript& script) {
    session.SetSessionCreator([&script](const ManagementNodeLocation& node) {
        const std::string host = node.Address.ToString();
        if (host == script.failCreationFor) throw std::runtime_error("no session for " + host);
        script.sessionsMade.push_back(host);
        return std::unique_ptr<ISoapManagementServiceSession>(new ScriptedNodeSession(script, host));
    });
}
