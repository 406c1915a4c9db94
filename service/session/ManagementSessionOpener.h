#pragma once

#include <functional>
#include <memory>
#include <string>

#include "service/session/ManagementLoginRecord.h"
#include "core/logging/BrandingIdentityPair.h"
#include "model/Enumerations.h"
#include "service/cluster/ManagementNodeList.h"
#include "service/soap/ISoapManagementServiceSession.h"

// A logged-in management session with what it needs to live: the login
// values it was opened with, the node list and the identity pair. Owned by
// the command for the length of its run; the session goes before the list.
class ManagementSessionHolder {
public:
    ManagementSessionHolder() = default;
    ~ManagementSessionHolder();
    ManagementSessionHolder(const ManagementSessionHolder&) = delete;
    ManagementSessionHolder& operator=(const ManagementSessionHolder&) = delete;

    ISoapManagementServiceSession& GetSession() { return *m_session; }
    // The values the session was opened with; the visa is the session's
    // after a log-in with credentials.
    const ManagementLoginRecord& Record() const { return m_record; }

    // Logs the session in with the record's partner, user and password;
    // fails (101) when the service holds the log-in back for a person's
    // approval, after cancelling it: a command never waits for one.
    void LoginWithCredentials();

private:
    friend std::unique_ptr<ManagementSessionHolder> OpenManagementSession(ManagementProtocol::Enum protocol);

    ManagementLoginRecord m_record;
    std::function<void()> m_noOpCallback = [] {};
    BrandingIdentityPair m_identity;
    std::unique_ptr<ManagementNodeList> m_nodes;
    std::unique_ptr<ISoapManagementServiceSession> m_session;
};

// A session of the given protocol for the process-wide login record, logged
// in with its visa or else with its credentials. Fails before any network
// when the record has no server address. The record itself is not changed.
std::unique_ptr<ManagementSessionHolder> OpenManagementSession(ManagementProtocol::Enum protocol);

// The address of the JSON interface: the record's first server address
// (scheme, host, port and path), then "/jsonapi".
std::string MakeJsonApiUrl(const ManagementLoginRecord& record);
