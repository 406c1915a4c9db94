/*
 * Stores per-user and per-partner restrained-information flags, each row keyed by its user or
 * partner id. One generic set of five statements is built lazily per table and shared by all
 * instances, and visitor functions map the record's fields to columns, with every flag optional.
 * Adds insert with a probe so that an insert cut off by a lost server is not stored twice. Gets
 * throw when the key has no row. Updates merge the given flags over a fresh read and then write
 * the whole row back.
 */
#include "persistency/sql/RestrainedInfoPersistencySql.h"

#include <string>

#include "base/MessageStream.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/KitValueNodes.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

void VisitPartnerRestrainedInfoColumns(EntityColumnVisitor& visitor, PartnerRestrainedInfo& info) {
    visitor.Visit("PartnerId", info.PartnerId);
    VisitOptionalBool(visitor, "PartnerInfo", info.PartnerInfo);
    VisitOptionalBool(visitor, "AccountInfo", info.AccountInfo);
}

void VisitUserRestrainedInfoColumns(EntityColumnVisitor& visitor, UserRestrainedInfo& info) {
    visitor.Visit("UserId", info.UserId);
    VisitOptionalBool(visitor, "Name", info.Name);
    VisitOptionalBool(visitor, "EmailAddress", info.EmailAddress);
    VisitOptionalBool(visitor, "FirstName", info.FirstName);
    VisitOptionalBool(visitor, "LastName", info.LastName);
    VisitOptionalBool(visitor, "Title", info.Title);
    VisitOptionalBool(visitor, "PhoneNumber", info.PhoneNumber);
}

// Merges one flag: a set given value replaces the stored one and an unset one keeps it. So an
// update with only Title set leaves the other five user flags as stored.
void TakeSetRestrainedFlag(OptionalValue<bool>& stored, const OptionalValue<bool>& given) {
    if (given.IsPresent()) stored = given;
}

// The five statements over one table, keyed by one column.
template <typename R>
struct RestrainedStatements {
    // Select, Update and Delete are narrowed to the key column. Insert needs no condition, and All
    // stays unconditioned, so it returns every row of the table. Update and Delete use
    // MustAffectRow, so a key with no row fails instead of doing nothing.
    RestrainedStatements(ColumnFunction<R> columns, const std::string& table, const char* key)
        : Insert(columns, db::InsertMode::Insert, table),
          Select(columns, table),
          All(columns, table),
          Update(MustAffectRow, columns, table),
          Delete(MustAffectRow, table) {
        Select.Query->SetCondition(MakeEqualCondition(table, key, db::FieldType::Id, 101));
        Update.Query->SetCondition(MakeEqualCondition(table, key, db::FieldType::Id, 101));
        Delete.Query->SetCondition(MakeEqualCondition(table, key, db::FieldType::Id, 101));
    }

    InsertStatement<R> Insert;
    SelectStatement<R> Select;
    SelectStatement<R> All;
    UpdateStatement<R> Update;
    DeleteStatement Delete;
};

// Built once on the first call and reused by every instance and connection.
const RestrainedStatements<PartnerRestrainedInfo>& PartnerRestrainedStatements() {
    static const RestrainedStatements<PartnerRestrainedInfo> statements(VisitPartnerRestrainedInfoColumns,
                                                                        RestrainedPartnerInfoTableName(), "PartnerId");
    return statements;
}

const RestrainedStatements<UserRestrainedInfo>& UserRestrainedStatements() {
    static const RestrainedStatements<UserRestrainedInfo> statements(VisitUserRestrainedInfoColumns,
                                                                     RestrainedUserInfoTableName(), "UserId");
    return statements;
}

// A repeated insert finds the row by its key.
template <typename R>
InsertedRowProbe<R> RestrainedProbe(const RestrainedStatements<R>& statements,
                                    OptionalValue<int32_t> R::*key) {
    // Looks the row up by the record's key field. A found row yields 0 rather than a generated id,
    // so an Add that ends through this path returns 0. A missing row sends RunInsert back to run
    // the insert again.
    return [&statements, key](db::Connection& connection, const R& row) -> std::optional<int64_t> {
        const int32_t id = (row.*key).Value();
        if (SelectOne(connection, statements.Select, *MakeIntValueNode(id))) return 0;
        return std::nullopt;
    };
}

}  // namespace

RestrainedInfoPersistencySql::RestrainedInfoPersistencySql(db::Connection& connection) : m_connection(&connection) {}

int32_t RestrainedInfoPersistencySql::AddUserRestrainedInfo(const UserRestrainedInfo& info) {
    const auto& statements = UserRestrainedStatements();
    // Returns the id the database generated for the insert, narrowed to int32_t, or 0 when the
    // probe found the row after a lost server.
    return static_cast<int32_t>(RunInsert(*m_connection, statements.Insert, info,
                                          RestrainedProbe(statements, &UserRestrainedInfo::UserId)));
}

void RestrainedInfoPersistencySql::UpdateUserRestrainedInfo(const UserRestrainedInfo& info) {
    // Reading first means a user with no row fails here with the not-found error, and no update is
    // sent.
    UserRestrainedInfo stored = GetUserRestrainedInfo(info.UserId.Value());
    TakeSetRestrainedFlag(stored.Name, info.Name);
    TakeSetRestrainedFlag(stored.EmailAddress, info.EmailAddress);
    TakeSetRestrainedFlag(stored.FirstName, info.FirstName);
    TakeSetRestrainedFlag(stored.LastName, info.LastName);
    TakeSetRestrainedFlag(stored.Title, info.Title);
    TakeSetRestrainedFlag(stored.PhoneNumber, info.PhoneNumber);
    // Writes every column of the merged record back, matched by the stored user id. MustAffectRow
    // turns a row deleted since the read into EntityNotFoundException.
    RunUpdate(*m_connection, UserRestrainedStatements().Update, *MakeOptionalValueNode(stored.UserId), stored);
}

void RestrainedInfoPersistencySql::RemoveUserRestrainedInfo(int32_t userId) {
    // MustAffectRow: an id with no row throws EntityNotFoundException, whose message carries the
    // statement text but not the id value.
    RunDelete(*m_connection, UserRestrainedStatements().Delete, *MakeIntValueNode(userId));
}

UserRestrainedInfo RestrainedInfoPersistencySql::GetUserRestrainedInfo(int32_t userId) {
    auto row = SelectOne(*m_connection, UserRestrainedStatements().Select, *MakeIntValueNode(userId));
    if (!row) ThrowEntityNotFound(MessageStream() << "Restrained info for User #" << userId << " not found in the database");
    return *row;
}

std::unique_ptr<IForwardIterator<UserRestrainedInfo>> RestrainedInfoPersistencySql::EnumerateUserRestrainedInfo() {
    // The no-value binder binds nothing because All has no condition. Rows are read lazily as the
    // caller calls Next.
    return RunSelect(*m_connection, UserRestrainedStatements().All, *MakeNoValueNode());
}

int32_t RestrainedInfoPersistencySql::AddPartnerRestrainedInfo(const PartnerRestrainedInfo& info) {
    const auto& statements = PartnerRestrainedStatements();
    return static_cast<int32_t>(RunInsert(*m_connection, statements.Insert, info,
                                          RestrainedProbe(statements, &PartnerRestrainedInfo::PartnerId)));
}

void RestrainedInfoPersistencySql::UpdatePartnerRestrainedInfo(const PartnerRestrainedInfo& info) {
    // Same read, merge and write as for users, over the two partner flags.
    PartnerRestrainedInfo stored = GetPartnerRestrainedInfo(info.PartnerId.Value());
    TakeSetRestrainedFlag(stored.PartnerInfo, info.PartnerInfo);
    TakeSetRestrainedFlag(stored.AccountInfo, info.AccountInfo);
    RunUpdate(*m_connection, PartnerRestrainedStatements().Update, *MakeOptionalValueNode(stored.PartnerId), stored);
}

void RestrainedInfoPersistencySql::RemovePartnerRestrainedInfo(int32_t partnerId) {
    RunDelete(*m_connection, PartnerRestrainedStatements().Delete, *MakeIntValueNode(partnerId));
}

PartnerRestrainedInfo RestrainedInfoPersistencySql::GetPartnerRestrainedInfo(int32_t partnerId) {
    auto row = SelectOne(*m_connection, PartnerRestrainedStatements().Select, *MakeIntValueNode(partnerId));
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "Restrained info for Partner #" << partnerId
                                            << " not found in the database");
    }
    return *row;
}

std::unique_ptr<IForwardIterator<PartnerRestrainedInfo>>
RestrainedInfoPersistencySql::EnumeratePartnerRestrainedInfo() {
    return RunSelect(*m_connection, PartnerRestrainedStatements().All, *MakeNoValueNode());
}
