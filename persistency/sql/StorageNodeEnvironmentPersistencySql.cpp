/*
 * Stores storage-node environment reports and reads them all back. A report's version text is
 * split into version and operating-system columns on write and joined again on read, so callers
 * see the text unchanged. Each operation prepares its statement once and then runs it on the
 * borrowed connection.
 */
#include "persistency/sql/StorageNodeEnvironmentPersistencySql.h"

#include <string>
#include <utility>

#include "persistency/schema/ColumnFunctions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

struct StorageNodeEnvironmentRow {
    StorageNodeEnvironmentInfo Info;
    std::string Version;
    std::string OperationSystem;

    // Split at the first blank unless that blank ends the text, so joining
    // gives back every text.
    static StorageNodeEnvironmentRow FromInfo(const StorageNodeEnvironmentInfo& info) {
        StorageNodeEnvironmentRow row;
        row.Info = info;
        const std::string& text = info.StorageNodeVersion;
        const size_t blank = text.find(' ');
        // A trailing blank stays in Version, because an empty OperationSystem would be joined back
        // without the blank and the text would change.
        if (blank != std::string::npos && blank + 1 < text.size()) {
            row.Version = text.substr(0, blank);
            row.OperationSystem = text.substr(blank + 1);
        } else {
            row.Version = text;
        }
        return row;
    }

    StorageNodeEnvironmentInfo ToInfo() const {
        StorageNodeEnvironmentInfo info = Info;
        // The single blank that FromInfo removed is put back only when an operating system is
        // present.
        info.StorageNodeVersion = OperationSystem.empty() ? Version : Version + " " + OperationSystem;
        return info;
    }
};

void VisitEnvironmentRow(EntityColumnVisitor& visitor, StorageNodeEnvironmentRow& row) {
    visitor.Visit("StorageNodeId", row.Info.StorageNodeId);
    visitor.Visit("Version", row.Version);
    visitor.Visit("OperationSystem", row.OperationSystem);
    visitor.VisitWith(
        "Intention",
        [&](int32_t n, const db::ResultSet& rows) {
            int32_t raw = 0;
            ReadRequiredInt32(n, raw, rows);
            // The enum is stored as its integer value and is cast back without a range check.
            row.Info.Intention = static_cast<StorageNodeIntention::Enum>(raw);
        },
        [&](int32_t n, db::Statement& statement) {
            BindInt32(n, static_cast<int32_t>(row.Info.Intention), statement);
        });
    visitor.Visit("ReportTime", row.Info.Timestamp);
}

class StorageNodeEnvironmentEnumerator : public IForwardIterator<StorageNodeEnvironmentInfo> {
public:
    explicit StorageNodeEnvironmentEnumerator(std::unique_ptr<IForwardIterator<StorageNodeEnvironmentRow>> rows)
        : m_rows(std::move(rows)) {}

    bool Next(StorageNodeEnvironmentInfo& info) override {
        StorageNodeEnvironmentRow row;
        if (!m_rows->Next(row)) return false;
        info = row.ToInfo();
        return true;
    }

private:
    std::unique_ptr<IForwardIterator<StorageNodeEnvironmentRow>> m_rows;
};

}  // namespace

StorageNodeEnvironmentPersistencySql::StorageNodeEnvironmentPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

int32_t StorageNodeEnvironmentPersistencySql::AddStorageNodeEnvironment(const StorageNodeEnvironmentInfo& report) {
    // A function-local static, so the statement is built once on the first call and shared by
    // every instance.
    static const InsertStatement<StorageNodeEnvironmentRow> statement(VisitEnvironmentRow, db::InsertMode::Insert,
                                                                      StorageNodeEnvironmentTableName());
    // Reports are a history without a natural key: an insert interrupted by a
    // lost server is not repeated (the kit fails it instead of risking a
    // second row).
    return static_cast<int32_t>(
        RunInsert(*m_connection, statement, StorageNodeEnvironmentRow::FromInfo(report)));
}

std::unique_ptr<IForwardIterator<StorageNodeEnvironmentInfo>>
StorageNodeEnvironmentPersistencySql::EnumerateStorageNodeEnvironments() {
    static const auto statement = [] {
        SelectStatement<StorageNodeEnvironmentRow> s(VisitEnvironmentRow, StorageNodeEnvironmentTableName());
        // Reports come back in the order of the table's Id column.
        SetOrderByItems(*s.Query, {{StorageNodeEnvironmentTableName(), "Id", 0}});
        return s;
    }();
    // Rows are converted back to reports one at a time as the caller iterates, not all at once.
    return std::make_unique<StorageNodeEnvironmentEnumerator>(
        RunSelect(*m_connection, statement, *MakeNoValueNode()));
}
