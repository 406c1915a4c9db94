#pragma once

#include <span>

#include "db/Connection.h"
#include "persistency/interfaces/IManagementAuditPersistency.h"

// The audit trail in the table "Audit" of the audit database, and the fixed
// name tables of audit entity, operation and result types. Identifiers 0
// are stored as NULL. The connection is borrowed.
class ManagementAuditPersistencySql : public IManagementAuditPersistency {
public:
    explicit ManagementAuditPersistencySql(db::Connection& connection);

    void AddAuditAction(const AuditActionInfo& action) override;
    // One literal statement with bound values only, run once without the
    // retry loop: a lost server reaches the caller at once.
    AuditIterator EnumerateAuditActions(const AuditActionInfo& criteria, const UnixTime& from, const UnixTime& to,
                                        bool reverseOrder) override;
    AuditIterator EnumerateAllAuditActions() override;
    std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>> EnumerateAuditActionEntityTypes() override;
    std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>> EnumerateAuditActionOperationTypes() override;
    std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>> EnumerateAuditActionResultTypes() override;

    // The migration's copy: exactly 100 records, in one multi-row statement
    // while it fits the server's packet limit, else row by row in one
    // transaction (a statement over the limit would cost the connection).
    void BulkInsert(std::span<const AuditActionInfo> actions);

private:
    db::Connection* m_connection;
};

// The search statement, up to its order direction.
const std::string& AuditSearchText();
