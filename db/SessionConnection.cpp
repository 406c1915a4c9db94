#include "db/SessionConnection.h"

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "db/DbExceptions.h"
#include "db/QueryDescription.h"
#include "db/SqlRenderer.h"

namespace db {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

class CachedStatement : public Statement {
public:
    CachedStatement(std::shared_ptr<BackendSession> session, std::unique_ptr<StatementHandle> handle)
        : m_session(std::move(session)), m_handle(std::move(handle)), m_parameters(m_handle->Parameters()) {}

    ~CachedStatement() override {
        m_parameters.Clear();
        Lock lock(m_session->Mutex());
        m_session->ReturnToCache(std::move(m_handle));
    }

    std::string GetText(int32_t kind) const override {
        return kind == 1 ? m_parameters.MaskedText() : m_handle->Text()->text;
    }

    bool IsQuery() const override {
        Lock lock(m_session->Mutex());
        CheckSessionUsable(*m_session, m_handle->Text()->text);
        return m_handle->IsQuery();
    }

    void SetString(int32_t number, const std::string& text) override {
        BoundValue& value = m_parameters.At(number);
        value.kind = BoundValue::Text;
        value.bytes = text;
    }
    void SetTime(int32_t number, int64_t seconds) override { SetInt64(number, seconds); }
    void SetInt32(int32_t number, int32_t value) override { SetInt64(number, value); }
    void SetInt64(int32_t number, int64_t value) override {
        BoundValue& bound = m_parameters.At(number);
        bound.kind = BoundValue::Integer;
        bound.integer = value;
    }
    void SetBool(int32_t number, bool value) override { SetInt64(number, value ? 1 : 0); }
    void SetBlob(int32_t number, const Bytes& bytes) override {
        BoundValue& value = m_parameters.At(number);
        value.kind = BoundValue::Blob;
        value.bytes.assign(bytes.begin(), bytes.end());
    }
    void SetDouble(int32_t number, double value) override {
        BoundValue& bound = m_parameters.At(number);
        bound.kind = BoundValue::Double;
        bound.real = value;
    }
    void SetNull(int32_t number) override {
        BoundValue& value = m_parameters.At(number);
        value.kind = BoundValue::Null;
        value.bytes.clear();
    }
    void ClearParameters() override { m_parameters.Clear(); }

    std::unique_ptr<ResultSet> Execute() override {
        Lock lock(m_session->Mutex());
        CheckSessionUsable(*m_session, m_handle->Text()->text);
        try {
            return m_handle->Execute(m_parameters);
        } catch (const ServerIsNotAvailableException&) {
            NoteFailureInTransaction(*m_session, true);
            throw;
        } catch (const DbException&) {
            NoteFailureInTransaction(*m_session, false);
            throw;
        }
    }

private:
    std::shared_ptr<BackendSession> m_session;
    std::unique_ptr<StatementHandle> m_handle;
    ParameterSet& m_parameters;
};

}  // namespace

void CheckSessionUsable(BackendSession& session, const std::string& queryText) {
    if (session.m_transactionLost) {
        throw DbException(
            "The transaction was lost with the database session and has to be run again as a "
            "whole; roll it back first",
            queryText);
    }
    if (!session.IsOpen()) {
        session.ThrowNotOpen(queryText);
    }
}

void NoteFailureInTransaction(BackendSession& session, bool serverGone) {
    if (!session.m_inTransaction || session.m_transactionLost) return;
    bool active = false;
    if (!serverGone) {
        try {
            active = session.IsOpen() && session.TransactionActive();
        } catch (...) {
            active = false;
        }
    }
    if (!active) {
        session.m_transactionLost = true;
        DatabaseLogRecordStart(LogLevel::Warning)
            << "The open transaction on " << session.Describe() << " was ended by the database";
    }
}

SessionConnection::SessionConnection(std::shared_ptr<BackendSession> session)
    : m_session(std::move(session)) {}

SessionConnection::~SessionConnection() {
    try {
        Close();
    } catch (...) {
    }
}

void SessionConnection::Begin() {
    Lock lock(m_session->Mutex());
    CheckSessionUsable(*m_session, "");
    if (m_session->m_inTransaction) {
        throw DbException("A transaction is already open on " + m_session->Describe());
    }
    m_session->BeginTransaction();
    m_session->m_inTransaction = true;
    m_session->m_transactionLost = false;
}

void SessionConnection::Commit() {
    Lock lock(m_session->Mutex());
    CheckSessionUsable(*m_session, "");
    if (!m_session->m_inTransaction) {
        throw DbException("No transaction is open on " + m_session->Describe());
    }
    try {
        m_session->CommitTransaction();
    } catch (const ServerIsNotAvailableException&) {
        NoteFailureInTransaction(*m_session, true);
        throw;
    } catch (const DbException&) {
        NoteFailureInTransaction(*m_session, false);
        throw;
    }
    m_session->m_inTransaction = false;
}

void SessionConnection::Rollback() {
    Lock lock(m_session->Mutex());
    const bool roll = m_session->m_inTransaction && !m_session->m_transactionLost;
    m_session->m_inTransaction = false;
    m_session->m_transactionLost = false;
    if (roll && m_session->IsOpen()) {
        m_session->RollbackTransaction();
    }
}

void SessionConnection::Reconnect() {
    Lock lock(m_session->Mutex());
    Close();
    Connect();
}

void SessionConnection::Close() {
    Lock lock(m_session->Mutex());
    if (!m_session->IsOpen()) return;
    if (m_session->m_inTransaction) {
        m_session->m_transactionLost = true;
    }
    m_session->CloseSession();
}

void SessionConnection::Connect() {
    Lock lock(m_session->Mutex());
    if (m_session->IsOpen()) return;
    m_session->Open();
}

bool SessionConnection::IsConnected() const {
    Lock lock(m_session->Mutex());
    return m_session->IsOpen();
}

bool SessionConnection::InTransaction() const {
    Lock lock(m_session->Mutex());
    return m_session->m_inTransaction;
}

std::unique_ptr<Statement> SessionConnection::Prepare(const QueryDescription& description) {
    const std::string text = RenderSql(description, m_session->GetBackend());
    Lock lock(m_session->Mutex());
    CheckSessionUsable(*m_session, text);
    std::unique_ptr<StatementHandle> handle = m_session->TakeCached(description.GetKey(), text);
    if (!handle) {
        StatementText parsed = ParseStatementText(text);
        if (const auto* insert = dynamic_cast<const InsertQuery*>(&description)) {
            parsed.insertTable = insert->Table();
            parsed.insertColumns = insert->Columns();
            parsed.insertRows = insert->RowCount();
        }
        handle = m_session->CreateHandle(std::make_shared<const StatementText>(std::move(parsed)),
                                         description.GetKey());
    }
    return std::make_unique<CachedStatement>(m_session, std::move(handle));
}

std::unique_ptr<Statement> PrepareSqlText(Connection& connection, const std::string& text) {
    const SqlTextQuery query(text);
    return connection.Prepare(query);
}

}  // namespace db
