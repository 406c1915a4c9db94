#include "db/Transaction.h"

#include "core/logging/InternalLogicConsistencyException.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace db {

namespace {
constexpr int32_t kInternalLogicConsistencyCode = 102;
}  // namespace

Transaction::Transaction(Connection& connection, std::string name)
    : m_connection(connection), m_name(std::move(name)) {
    m_connection.Begin();
}

Transaction::~Transaction() {
    if (m_finished) return;
    try {
        m_connection.Rollback();
    } catch (const std::exception& e) {
        DatabaseLogRecordStart(LogLevel::Error) << "Rollback of " << m_name << " failed: " << e.what();
    }
}

void Transaction::CheckOpen() const {
    if (m_finished) {
        // The exception logs its text at level Error itself.
        throw InternalLogicConsistencyException(m_name + " is already committed or rolled back",
                                                kInternalLogicConsistencyCode);
    }
}

void Transaction::Commit() {
    CheckOpen();
    m_connection.Commit();
    m_finished = true;
}

void Transaction::Rollback() {
    CheckOpen();
    m_finished = true;
    m_connection.Rollback();
}

}  // namespace db
