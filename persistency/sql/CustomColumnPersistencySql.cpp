/*
 * Keeps partner-defined custom columns and each account's values for them, each with its own
 * statements built once as function-local statics. Values are single rows keyed by token and
 * column id. An in-file iterator groups consecutive rows sharing a token into one
 * CustomColumnValues map, reading one row ahead. Updating an account's values first reads its
 * stored rows into memory, then updates the rows whose column appears in the new values and
 * inserts the rest, all inside RunAtomically. Removing a column deletes its values first, in the
 * same atomic block.
 */
#include "persistency/sql/CustomColumnPersistencySql.h"

#include <vector>

#include "base/MessageStream.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/AtomicSteps.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// One row of the values table. Id is visited only when reading rows to update, so inserts leave it
// for the database to assign.
struct CustomColumnValueRow {
    OptionalValue<int32_t> Id;
    OptionalValue<std::string> Token;
    OptionalValue<int32_t> ColumnId;
    OptionalValue<std::string> Value;
};

// Id is left out, so AddCustomColumn gets a generated id and the update never rewrites the key.
void VisitCustomColumnDataColumns(EntityColumnVisitor& visitor, CustomColumnInfo& column) {
    visitor.Visit("PartnerId", column.PartnerId);
    visitor.Visit("ValueType", column.ValueType);
    visitor.Visit("Name", column.Name);
}

void VisitCustomColumnColumns(EntityColumnVisitor& visitor, CustomColumnInfo& column) {
    visitor.Visit("Id", column.Id);
    VisitCustomColumnDataColumns(visitor, column);
}

void VisitValueDataColumns(EntityColumnVisitor& visitor, CustomColumnValueRow& row) {
    visitor.Visit("Token", row.Token);
    visitor.Visit("ColumnId", row.ColumnId);
    visitor.Visit("Value", row.Value);
}

void VisitValueColumns(EntityColumnVisitor& visitor, CustomColumnValueRow& row) {
    visitor.Visit("Id", row.Id);
    VisitValueDataColumns(visitor, row);
}

// Compares the given column with the one value bound when the statement runs.
db::ConditionNodePtr CustomColumnEquals(const std::string& table, const char* column, db::FieldType type) {
    return MakeEqualCondition(table, column, type, 101);
}

// A null condition selects every row. inIdOrder adds ordering by Id.
SelectStatement<CustomColumnInfo> CustomColumnSelect(db::ConditionNodePtr condition, bool inIdOrder) {
    SelectStatement<CustomColumnInfo> s(VisitCustomColumnColumns, CustomColumnTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    if (inIdOrder) SetOrderByItems(*s.Query, {{CustomColumnTableName(), "Id", 0}});
    return s;
}

db::ConditionNodePtr ValueTokenEquals() {
    return CustomColumnEquals(CustomColumnValuesTableName(), "Token", db::FieldType::Text);
}

// Groups value rows sorted by token into one account a step; reads one row
// ahead.
class CustomColumnValuesIterator : public IPairForwardIterator<std::string, CustomColumnValues> {
public:
    // The first row is read here so that Next always has the row in hand to compare tokens
    // against.
    explicit CustomColumnValuesIterator(std::unique_ptr<IForwardIterator<CustomColumnValueRow>> rows)
        : m_rows(std::move(rows)) {
        m_hasRow = m_rows->Next(m_row);
    }

    // Collects consecutive rows with the token of the row in hand, so rows must arrive grouped by
    // token. For example, rows (a,1,x), (a,2,y), (b,1,z) give "a" with {1:x, 2:y}, then "b" with
    // {1:z}, then false.
    bool Next(std::string& token, CustomColumnValues& values) override {
        values.clear();
        token = m_row.Token.IsPresent() ? m_row.Token.Value() : std::string();
        while (m_hasRow && m_row.Token.IsPresent() && m_row.Token.Value() == token) {
            // A NULL value is stored as an empty string. A repeated column id keeps the last value
            // read.
            values[m_row.ColumnId.Value()] = m_row.Value.IsPresent() ? m_row.Value.Value() : std::string();
            m_hasRow = m_rows->Next(m_row);
        }
        return !values.empty();
    }

private:
    std::unique_ptr<IForwardIterator<CustomColumnValueRow>> m_rows;
    CustomColumnValueRow m_row;
    bool m_hasRow = false;
};

}  // namespace

CustomColumnPersistencySql::CustomColumnPersistencySql(db::Connection& connection) : m_connection(&connection) {}

int32_t CustomColumnPersistencySql::AddCustomColumn(const CustomColumnInfo& column) {
    static const InsertStatement<CustomColumnInfo> statement(VisitCustomColumnDataColumns, db::InsertMode::Insert,
                                                             CustomColumnTableName());
    return static_cast<int32_t>(RunInsert(*m_connection, statement, column));
}

void CustomColumnPersistencySql::InsertWithId(const CustomColumnInfo& column) {
    static const InsertStatement<CustomColumnInfo> statement(VisitCustomColumnColumns, db::InsertMode::Insert,
                                                             CustomColumnTableName());
    RunInsert(*m_connection, statement, column);
}

// Throws EntityNotFound when no row has the id.
CustomColumnInfo CustomColumnPersistencySql::GetCustomColumnInfoById(int32_t id) {
    static const auto statement =
        CustomColumnSelect(CustomColumnEquals(CustomColumnTableName(), "Id", db::FieldType::Id), false);
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) ThrowEntityNotFound(MessageStream() << "Custom column #" << id << " not found in the database");
    return *row;
}

// column.Id must be set. Only the three data members that are present replace the stored ones.
void CustomColumnPersistencySql::ModifyCustomColumn(const CustomColumnInfo& column) {
    static const auto statement = [] {
        UpdateStatement<CustomColumnInfo> s(MustAffectRow, VisitCustomColumnDataColumns, CustomColumnTableName());
        s.Query->SetCondition(CustomColumnEquals(CustomColumnTableName(), "Id", db::FieldType::Id));
        return s;
    }();
    CustomColumnInfo stored = GetCustomColumnInfoById(column.Id.Value());
    if (column.PartnerId.IsPresent()) stored.PartnerId = column.PartnerId;
    if (column.ValueType.IsPresent()) stored.ValueType = column.ValueType;
    if (column.Name.IsPresent()) stored.Name = column.Name;
    RunUpdate(*m_connection, statement, *MakeOptionalValueNode(stored.Id), stored);
}

void CustomColumnPersistencySql::RemoveCustomColumn(int32_t id) {
    static const auto values = [] {
        // NoRowCheck is used because a column may have no values. The column delete below uses
        // MustAffectRow, so an unknown id fails that step.
        DeleteStatement s(NoRowCheck, CustomColumnValuesTableName());
        s.Query->SetCondition(CustomColumnEquals(CustomColumnValuesTableName(), "ColumnId", db::FieldType::Id));
        return s;
    }();
    static const auto column = [] {
        DeleteStatement s(MustAffectRow, CustomColumnTableName());
        s.Query->SetCondition(CustomColumnEquals(CustomColumnTableName(), "Id", db::FieldType::Id));
        return s;
    }();
    RunAtomically(*m_connection, "RemoveCustomColumn", [&] {
        RunDelete(*m_connection, values, *MakeIntValueNode(id));
        RunDelete(*m_connection, column, *MakeIntValueNode(id));
    });
}

std::unique_ptr<IForwardIterator<CustomColumnInfo>> CustomColumnPersistencySql::EnumerateCustomColumns(
    int32_t partnerId) {
    static const auto partners =
        CustomColumnSelect(CustomColumnEquals(CustomColumnTableName(), "PartnerId", db::FieldType::Id), true);
    static const auto every = CustomColumnSelect(nullptr, true);
    // Partner 0 selects every column, still in Id order.
    if (partnerId == 0) return RunSelect(*m_connection, every, *MakeNoValueNode());
    return RunSelect(*m_connection, partners, *MakeIntValueNode(partnerId));
}

std::unique_ptr<IForwardIterator<CustomColumnInfo>> CustomColumnPersistencySql::EnumerateAllCustomColumns() {
    static const auto statement = CustomColumnSelect(nullptr, false);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

// Every selected row shares the token, so a single Next collects all of them. An account with no
// rows yields an empty map.
CustomColumnValues CustomColumnPersistencySql::GetAccountCustomColumnValues(const std::string& token) {
    static const auto statement = [] {
        SelectStatement<CustomColumnValueRow> s(VisitValueDataColumns, CustomColumnValuesTableName());
        s.Query->SetCondition(ValueTokenEquals());
        return s;
    }();
    CustomColumnValuesIterator account(RunSelect(*m_connection, statement, *MakeStringValueNode(token)));
    std::string scratch;
    CustomColumnValues values;
    account.Next(scratch, values);
    return values;
}

std::unique_ptr<IPairForwardIterator<std::string, CustomColumnValues>>
CustomColumnPersistencySql::EnumerateAccountCustomColumnValues() {
    static const auto statement = [] {
        SelectStatement<CustomColumnValueRow> s(VisitValueDataColumns, CustomColumnValuesTableName());
        // Token ordering is what lets the grouping iterator return each account exactly once.
        SetOrderByItems(*s.Query, {{CustomColumnValuesTableName(), "Token", 0}});
        return s;
    }();
    return std::make_unique<CustomColumnValuesIterator>(RunSelect(*m_connection, statement, *MakeNoValueNode()));
}

void CustomColumnPersistencySql::UpdateAccountCustomColumnValues(const std::string& token,
                                                                 const CustomColumnValues& values) {
    static const auto stored = [] {
        SelectStatement<CustomColumnValueRow> s(VisitValueColumns, CustomColumnValuesTableName());
        s.Query->SetCondition(ValueTokenEquals());
        return s;
    }();
    static const auto update = [] {
        UpdateStatement<CustomColumnValueRow> s(NoRowCheck, VisitValueDataColumns, CustomColumnValuesTableName());
        s.Query->SetCondition(CustomColumnEquals(CustomColumnValuesTableName(), "Id", db::FieldType::Id));
        return s;
    }();
    static const InsertStatement<CustomColumnValueRow> insert(VisitValueDataColumns, db::InsertMode::Insert,
                                                              CustomColumnValuesTableName());
    // An empty map writes nothing and opens no transaction.
    if (values.empty()) return;
    RunAtomically(*m_connection, "UpdateAccountCustomColumnValues", [&] {
        // The stored rows are read whole before writing: no statement runs
        // while a result set of the same connection is open.
        std::vector<CustomColumnValueRow> rows;
        auto reader = RunSelect(*m_connection, stored, *MakeStringValueNode(token));
        for (CustomColumnValueRow row; reader->Next(row);) rows.push_back(row);
        reader.reset();
        // Each updated column is erased from this copy, and whatever remains is inserted. For
        // example, with stored columns 1 and 2 and values {2:"b", 3:"c"}, row 2 is updated, column
        // 3 is inserted, and column 1 is left unchanged.
        CustomColumnValues pending = values;
        for (CustomColumnValueRow& row : rows) {
            const auto found = pending.find(row.ColumnId.Value());
            if (found == pending.end()) continue;
            row.Value = found->second;
            RunUpdate(*m_connection, update, *MakeOptionalValueNode(row.Id), row);
            pending.erase(found);
        }
        for (const auto& [columnId, text] : pending) {
            // The empty Id lets the database assign it.
            RunInsert(*m_connection, insert, CustomColumnValueRow{{}, token, columnId, text});
        }
    });
}

void CustomColumnPersistencySql::RemoveAccountCustomColumnValues(const std::string& token) {
    static const auto statement = [] {
        DeleteStatement s(NoRowCheck, CustomColumnValuesTableName());
        s.Query->SetCondition(ValueTokenEquals());
        return s;
    }();
    // NoRowCheck means removing a token that has no values is not an error.
    RunDelete(*m_connection, statement, *MakeStringValueNode(token));
}
