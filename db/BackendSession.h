#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/ParameterSet.h"
#include "db/ResultSet.h"
#include "db/StatementText.h"
#include "db/Values.h"

namespace db {

class BackendSession;

// A back-end statement for one text. It prepares itself on the session's
// current connection when first run and again after a reconnect.
class StatementHandle {
public:
    StatementHandle(BackendSession& session, std::shared_ptr<const StatementText> text, uint64_t key);
    virtual ~StatementHandle();
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;

    // Called with the session's mutex held and the session open.
    virtual std::unique_ptr<ResultSet> Execute(const ParameterSet& parameters) = 0;
    virtual bool IsQuery() = 0;
    // Frees the back-end statement; the session is about to close.
    virtual void Release() = 0;

    const std::shared_ptr<const StatementText>& Text() const { return m_text; }
    uint64_t Key() const { return m_key; }
    // The values of the statement that holds this handle. They stay with
    // the handle in the cache, cleared, so a statement run again and again
    // (a bulk insert of many parameters) reuses their memory.
    ParameterSet& Parameters() { return m_parameters; }

protected:
    BackendSession& m_session;

private:
    std::shared_ptr<const StatementText> m_text;
    uint64_t m_key;
    ParameterSet m_parameters;
};

// The state one connection shares with its statements: the back-end
// session, the mutex, the statement cache and the transaction state.
class BackendSession {
public:
    virtual ~BackendSession() = default;

    virtual Backend GetBackend() const = 0;
    virtual void Open() = 0;
    virtual bool IsOpen() const = 0;
    // Releases every live statement handle, then ends the session.
    void CloseSession();
    virtual void BeginTransaction() = 0;
    virtual void CommitTransaction() = 0;
    virtual void RollbackTransaction() = 0;
    // Whether the back-end still has a transaction open.
    virtual bool TransactionActive() = 0;
    virtual std::unique_ptr<StatementHandle> CreateHandle(std::shared_ptr<const StatementText> text,
                                                          uint64_t key) = 0;
    // A short description for messages and logs, never with the password.
    virtual std::string Describe() const = 0;
    // The failure for an operation on a session that is not open.
    [[noreturn]] virtual void ThrowNotOpen(const std::string& queryText) const;

    std::recursive_mutex& Mutex() { return m_mutex; }

    std::unique_ptr<StatementHandle> TakeCached(uint64_t key, const std::string& text);
    void ReturnToCache(std::unique_ptr<StatementHandle> handle);

    void Register(StatementHandle* handle) { m_live.insert(handle); }
    void Unregister(StatementHandle* handle) { m_live.erase(handle); }

    // Transaction bookkeeping, kept by Connection.
    bool m_inTransaction = false;
    bool m_transactionLost = false;

protected:
    virtual void CloseBackend() = 0;

private:
    std::recursive_mutex m_mutex;
    std::map<uint64_t, std::vector<std::unique_ptr<StatementHandle>>> m_cache;
    std::unordered_set<StatementHandle*> m_live;
};

}  // namespace db
