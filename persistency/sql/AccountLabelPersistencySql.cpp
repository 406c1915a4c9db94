/*
 * Stores labels and the links between labels and accounts through statement objects built from
 * column functions. Each public method builds its statement once, on its first call, in a
 * function-local static shared by every instance. It then runs it on the borrowed connection
 * through RunInsert, RunSelect, RunDelete or SelectFirstRow. Inserts pass a probe that looks the
 * row up again by a unique key and yields its id, so RunInsert can learn the id of a row that may
 * already be stored. Lookups by key end in ThrowEntityNotFound when no row matches, and the link
 * enumerations come ordered by Id.
 */
#include "persistency/sql/AccountLabelPersistencySql.h"

#include "base/MessageStream.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Columns written by AddLabel. Id is left out, so the database assigns it and RunInsert returns
// it.
void LabelWithoutIdColumns(EntityColumnVisitor& visitor, AccountLabelInfo& label) {
    visitor.Visit("Label", label.Label);
}

// Full label row with Id first. Every label select uses it, and so does InsertLabel, which keeps
// the caller's own id.
void LabelWithIdColumns(EntityColumnVisitor& visitor, AccountLabelInfo& label) {
    visitor.Visit("Id", label.Id);
    LabelWithoutIdColumns(visitor, label);
}

// Link columns without Id, for AddLabelToAccount. The new link id comes back from RunInsert.
void LinkWithoutIdColumns(EntityColumnVisitor& visitor, AccountLabelToAccountInfo& link) {
    visitor.Visit("AccountId", link.AccountId);
    visitor.Visit("LabelId", link.LabelId);
}

void LinkWithIdColumns(EntityColumnVisitor& visitor, AccountLabelToAccountInfo& link) {
    visitor.Visit("Id", link.Id);
    LinkWithoutIdColumns(visitor, link);
}

// Single-column readers, so EnumerateLabelAccounts and EnumerateAccountLabels yield plain ids
// instead of whole link rows.
void LinkAccountIdColumn(EntityColumnVisitor& visitor, int32_t& id) { visitor.Visit("AccountId", id); }

void LinkLabelIdColumn(EntityColumnVisitor& visitor, int32_t& id) { visitor.Visit("LabelId", id); }

// Compares one label column with placeholder 101. The field type must suit the value node bound
// later: Text goes with MakeStringValueNode, Id with MakeIntValueNode.
db::ConditionNodePtr LabelTableEquals(const char* column, db::FieldType type) {
    return MakeEqualCondition(AccountLabelTableName(), column, type, 101);
}

// Equality on one link-table id column. The placeholder defaults to 101, and a second condition in
// the same query takes 102 so both can be bound, for example LabelId at 101 and AccountId at 102.
db::ConditionNodePtr LinkTableEquals(const char* column, int32_t placeholder = 101) {
    return MakeEqualCondition(AccountLabelToAccountTableName(), column, db::FieldType::Id, placeholder);
}

// Every link select is ordered by Id, so the enumerations come in link-id order. A null condition
// selects the whole table.
template <typename R>
SelectStatement<R> LinkSelect(ColumnFunction<R> columns, db::ConditionNodePtr condition) {
    SelectStatement<R> s(columns, AccountLabelToAccountTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    SetOrderByItems(*s.Query, {{AccountLabelToAccountTableName(), "Id", 0}});
    return s;
}

// Label selects carry no ORDER BY, so EnumerateLabels yields rows in whatever order the database
// returns them.
SelectStatement<AccountLabelInfo> LabelSelect(db::ConditionNodePtr condition) {
    SelectStatement<AccountLabelInfo> s(LabelWithIdColumns, AccountLabelTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    return s;
}

}  // namespace

AccountLabelPersistencySql::AccountLabelPersistencySql(db::Connection& connection) : m_connection(&connection) {}

int32_t AccountLabelPersistencySql::AddLabel(const AccountLabelInfo& label) {
    static const InsertStatement<AccountLabelInfo> statement(LabelWithoutIdColumns, db::InsertMode::Insert,
                                                             AccountLabelTableName());
    // Used only by the probe below. It matches a label on its exact text.
    static const auto byText = LabelSelect(LabelTableEquals("Label", db::FieldType::Text));
    // A label text is unique, so a label stored before the server went away
    // is found by it.
    const InsertedRowProbe<AccountLabelInfo> stored = [](db::Connection& connection,
                                                        const AccountLabelInfo& row) -> std::optional<int64_t> {
        const std::optional<AccountLabelInfo> found = SelectFirstRow(connection, byText, *MakeStringValueNode(row.Label));
        if (found) return int64_t{found->Id};
        return std::nullopt;
    };
    // Only the text is copied into the inserted row, so any Id in the argument is ignored. The
    // returned id is narrowed from the probe's 64-bit type to 32 bits.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, AccountLabelInfo(label.Label), stored));
}

AccountLabelInfo AccountLabelPersistencySql::GetLabelByText(const std::string& text) {
    static const auto statement = LabelSelect(LabelTableEquals("Label", db::FieldType::Text));
    const std::optional<AccountLabelInfo> label = SelectFirstRow(*m_connection, statement, *MakeStringValueNode(text));
    // A text with no row ends in ThrowEntityNotFound, with the text quoted in the message.
    if (!label) ThrowEntityNotFound(MessageStream() << "Label '" << text << "' is not found in the database");
    return *label;
}

AccountLabelInfo AccountLabelPersistencySql::GetLabel(int32_t id) {
    static const auto statement = LabelSelect(LabelTableEquals("Id", db::FieldType::Id));
    const std::optional<AccountLabelInfo> label = SelectFirstRow(*m_connection, statement, *MakeIntValueNode(id));
    if (!label) ThrowEntityNotFound(MessageStream() << "Label with id= " << id << " is not found in the database");
    return *label;
}

IAccountLabelPersistency::LabelIterator AccountLabelPersistencySql::EnumerateLabels() {
    // No condition and no bound values, so this returns every label row.
    static const auto statement = LabelSelect(nullptr);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

int32_t AccountLabelPersistencySql::AddLabelToAccount(int32_t labelId, int32_t accountId) {
    static const InsertStatement<AccountLabelToAccountInfo> statement(
        LinkWithoutIdColumns, db::InsertMode::Insert, AccountLabelToAccountTableName());
    // Finds an existing link by its exact pair, with LabelId at placeholder 101 and AccountId at
    // 102.
    static const auto pair = LinkSelect<AccountLabelToAccountInfo>(
        LinkWithIdColumns, MakeAndCondition(LinkTableEquals("LabelId"), LinkTableEquals("AccountId", 102)));
    const InsertedRowProbe<AccountLabelToAccountInfo> stored =
        [](db::Connection& connection, const AccountLabelToAccountInfo& row) -> std::optional<int64_t> {
        const std::optional<AccountLabelToAccountInfo> found =
            SelectFirstRow(connection, pair, *MakeBoundPairNode(row.LabelId, row.AccountId));
        if (found) return int64_t{found->Id};
        return std::nullopt;
    };
    return static_cast<int32_t>(
        RunInsert(*m_connection, statement, AccountLabelToAccountInfo(labelId, accountId), stored));
}

void AccountLabelPersistencySql::RemoveLabelFromAccount(int32_t labelId, int32_t accountId) {
    // MustAffectRow, so removing a pair that is not linked counts as an error.
    // RemoveAllLabelsFromAccount below differs here.
    static const DeleteStatement statement = [] {
        DeleteStatement s(MustAffectRow, AccountLabelToAccountTableName());
        s.Query->SetCondition(MakeAndCondition(LinkTableEquals("LabelId"), LinkTableEquals("AccountId", 102)));
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeBoundPairNode(labelId, accountId));
}

void AccountLabelPersistencySql::RemoveAllLabelsFromAccount(int32_t accountId) {
    static const DeleteStatement statement = [] {
        // NoRowCheck, so an account with no labels is not an error. All link rows of the account
        // go in one statement.
        DeleteStatement s(NoRowCheck, AccountLabelToAccountTableName());
        s.Query->SetCondition(LinkTableEquals("AccountId"));
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(accountId));
}

AccountLabelToAccountInfo AccountLabelPersistencySql::GetLabelToAccount(int32_t id) {
    // Built directly rather than through LinkSelect, so this single-row lookup has no ORDER BY.
    static const auto statement = [] {
        SelectStatement<AccountLabelToAccountInfo> s(LinkWithIdColumns, AccountLabelToAccountTableName());
        s.Query->SetCondition(LinkTableEquals("Id"));
        return s;
    }();
    const std::optional<AccountLabelToAccountInfo> link =
        SelectFirstRow(*m_connection, statement, *MakeIntValueNode(id));
    if (!link) {
        ThrowEntityNotFound(MessageStream() << "LabelToAccount with id= " << id << " is not found in the database");
    }
    return *link;
}

IAccountLabelPersistency::LinkIterator AccountLabelPersistencySql::EnumerateLabelToAccount() {
    static const auto statement = LinkSelect<AccountLabelToAccountInfo>(LinkWithIdColumns, nullptr);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

IAccountLabelPersistency::IdIterator AccountLabelPersistencySql::EnumerateLabelAccounts(int32_t labelId) {
    // Reads only the AccountId of the links that carry the given label, in link-id order. A label
    // with no links yields nothing.
    static const auto statement = LinkSelect<int32_t>(LinkAccountIdColumn, LinkTableEquals("LabelId"));
    return RunSelect(*m_connection, statement, *MakeIntValueNode(labelId));
}

IAccountLabelPersistency::IdIterator AccountLabelPersistencySql::EnumerateAccountLabels(int32_t accountId) {
    // Mirror of EnumerateLabelAccounts: the label ids linked to one account, in link-id order.
    static const auto statement = LinkSelect<int32_t>(LinkLabelIdColumn, LinkTableEquals("AccountId"));
    return RunSelect(*m_connection, statement, *MakeIntValueNode(accountId));
}

// Unlike AddLabel, this writes the caller's Id as well and returns nothing. The probe treats any
// stored row with that id as this insert's row.
void AccountLabelPersistencySql::InsertLabel(const AccountLabelInfo& label) {
    static const InsertStatement<AccountLabelInfo> statement(LabelWithIdColumns, db::InsertMode::Insert,
                                                             AccountLabelTableName());
    static const auto byId = LabelSelect(LabelTableEquals("Id", db::FieldType::Id));
    const InsertedRowProbe<AccountLabelInfo> stored = [](db::Connection& connection,
                                                        const AccountLabelInfo& row) -> std::optional<int64_t> {
        if (SelectFirstRow(connection, byId, *MakeIntValueNode(row.Id))) return int64_t{row.Id};
        return std::nullopt;
    };
    RunInsert(*m_connection, statement, label, stored);
}

void AccountLabelPersistencySql::InsertLabelToAccount(const AccountLabelToAccountInfo& link) {
    static const InsertStatement<AccountLabelToAccountInfo> statement(LinkWithIdColumns, db::InsertMode::Insert,
                                                                      AccountLabelToAccountTableName());
    static const auto byId = LinkSelect<AccountLabelToAccountInfo>(LinkWithIdColumns, LinkTableEquals("Id"));
    // Same probe as InsertLabel: a link row with the same id counts as already inserted.
    const InsertedRowProbe<AccountLabelToAccountInfo> stored =
        [](db::Connection& connection, const AccountLabelToAccountInfo& row) -> std::optional<int64_t> {
        if (SelectFirstRow(connection, byId, *MakeIntValueNode(row.Id))) return int64_t{row.Id};
        return std::nullopt;
    };
    RunInsert(*m_connection, statement, link, stored);
}
