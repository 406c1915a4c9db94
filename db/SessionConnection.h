#pragma once

#include <memory>

#include "db/BackendSession.h"
#include "db/Connection.h"

namespace db {

// The Connection of both back-ends over their BackendSession: locking, the
// statement cache and the transaction state live here.
class SessionConnection : public Connection {
public:
    explicit SessionConnection(std::shared_ptr<BackendSession> session);
    ~SessionConnection() override;

    void Begin() override;
    void Commit() override;
    void Rollback() override;
    void Reconnect() override;
    void Close() override;
    std::unique_ptr<Statement> Prepare(const QueryDescription& description) override;
    void Connect() override;
    bool IsConnected() const override;
    bool InTransaction() const override;
    Backend GetBackend() const override { return m_session->GetBackend(); }

private:
    std::shared_ptr<BackendSession> m_session;
};

// Checks before running anything on the session (mutex held): the session
// is open and no transaction was lost.
void CheckSessionUsable(BackendSession& session, const std::string& queryText);
// After a failure inside a transaction (mutex held): notes when the back-end
// ended the transaction.
void NoteFailureInTransaction(BackendSession& session, bool serverGone);

}  // namespace db
