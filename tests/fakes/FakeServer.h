#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/FakeCloud.h"
#include "tests/fakes/FakeJsonTable.h"
#include "tests/fakes/FakeHomeNodes.h"
#include "tests/fakes/FakeNodeHttp.h"
#include "tests/fakes/FakeRestoreService.h"
#include "tests/fakes/FakeRules.h"

struct FakeServerOptions {
    int plainPorts = 1;          // loopback ports with plain HTTP, chosen by the system
    int tlsPorts = 0;            // loopback ports with TLS
    std::string keyFile;         // PEM with the TLS key and certificate; needed for TLS ports
    std::string requestLogFile;  // one JSON line per request (port, connection, headers, body); none when empty
};

// The fake management and reporting service: "/manserv", "/jsonapi" (also
// below a path: "/base/jsonapi") and "/repserv"
// on several loopback ports (a cluster), plain and TLS, sharing one cloud
// and one set of scripted rules. Connections that only make a TLS
// handshake are tolerated. Listens on 127.0.0.1 only. Its request log
// holds passwords: keep it in the test's temporary folder.
class FakeServer {
public:
    explicit FakeServer(const FakeServerOptions& options);
    ~FakeServer();  // stops
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    const std::vector<int>& PlainPorts() const { return m_plainPorts; }
    const std::vector<int>& TlsPorts() const { return m_tlsPorts; }
    FakeCloud& Cloud() { return m_cloud; }
    FakeRules& Rules() { return m_rules; }
    // The canned "/jsonapi" results and the calls received there.
    FakeJsonTable& JsonTable() { return m_jsonTable; }
    // The management nodes' HTTP paths, served on every port.
    FakeNodeHttp& NodeHttp() { return m_nodeHttp; }
    // The answers to "homenode" that no scripted node reply overrides.
    FakeHomeNodes& HomeNodes() { return m_homeNodes; }
    // The storage node's restore service on the same ports.
    FakeRestoreService& Restore() { return m_restore; }
    // Closes the next `count` connections of the port as they come, before
    // any TLS handshake: a node that a connection test does not reach, yet
    // that serves the connections after them.
    void DropConnections(int port, int count);
    // From now on the port takes TCP connections (the system queues them)
    // and never accepts them, so that a TLS handshake with it never ends,
    // and its open connections are shut down: a node that froze while a
    // client kept a connection to it, as the client meets it next.
    void SilencePort(int port);
    // From now on the port closes every connection as it comes, before any
    // TLS handshake, and its open connections are shut down: a node that
    // is going down behind its listener.
    void HangUpPort(int port);
    // From now on the port takes every connection and ends its TLS
    // handshake: it reads the client's first message and answers with a
    // fatal "handshake failure" alert. Its open connections are shut down:
    // a node whose TLS set-up broke after it served.
    void EndHandshakesOnPort(int port);
    void Stop();

private:
    struct Listener;
    bool IsSilent(int port);
    bool EndsHandshakes(int port);
    // Silence, HangUp or EndHandshakes on the port, and its open connections
    // but `spared` shut down; false, and nothing done, for other actions.
    bool TurnPort(FakeAction action, int port, int spared);
    // A rule's turn of the port, made before its answer leaves on the
    // connection, which the answer then ends: once the client has the
    // answer, its next connection can only meet the turned port.
    bool TurnPortBeforeAnswer(FakeAction action, int port, struct soap* connection);
    void AcceptLoop(Listener* listener);
    void ServeConnection(struct soap* connection, int port);
    // Waits for the next request of a kept-alive connection while the
    // server runs; false once it stops or the client stays idle too long.
    bool AwaitRequest(struct soap* connection) const;
    // One request on the connection; false when the connection is to end.
    bool ServeRequest(struct soap* connection, int port);
    // Sends the first part of a reply the service wrote (FakeAction::Cut)
    // and ends the connection as the rule says.
    void SendCutReply(struct soap* connection, const std::string& reply, const FakeRule& rule);
    // POST /control/rule (a rule's text as body), /control/node-reply (a
    // node reply's text), /control/json-result ("METHOD=RESULT"),
    // /control/json-calls (answers the calls "/jsonapi" received),
    // /control/clear and /control/expire-visas, on any plain port.
    bool ServeControl(struct soap* connection, const std::string& command);
    // One request to a management node's HTTP path; always ends the connection.
    bool ServeNodeRequest(struct soap* connection, int port, int received);
    // POST /jsonapi: one JSON-RPC request (FakeJsonApi).
    bool ServeJsonApi(struct soap* connection, int port, bool empty);
    // POST /restoreservice/json/v1 (FakeRestoreService) and its GET probe.
    bool ServeRestore(struct soap* connection, int port, int received);
    // One line: the port, the connection's number (the served connections
    // counted from 1), the request's head and its body.
    void LogRequest(int port, int connection, const std::string& bytes);

    FakeCloud m_cloud;
    FakeRules m_rules;
    FakeJsonTable m_jsonTable;
    FakeNodeHttp m_nodeHttp;
    FakeHomeNodes m_homeNodes;
    std::string m_logFile;
    std::mutex m_logMutex;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_servedConnections{0};
    FakeRestoreService m_restore{m_rules, m_stopping};
    std::vector<std::unique_ptr<Listener>> m_listeners;
    std::vector<int> m_plainPorts, m_tlsPorts;
    std::mutex m_connectionsMutex;
    std::vector<std::thread> m_connections;
    std::map<int, int> m_openSockets;        // the port of each connection being served
    std::map<int, int> m_connectionsToDrop;  // by port; under m_connectionsMutex
    std::set<int> m_silentPorts;             // under m_connectionsMutex
    std::set<int> m_handshakeEndingPorts;    // under m_connectionsMutex
};
