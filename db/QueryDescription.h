#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/logging/OptionalValue.h"
#include "db/ConditionNode.h"

namespace db {

class InsertQuery;
class UpdateQuery;
class DeleteQuery;
class SelectQuery;
class SqlTextQuery;

class QueryVisitor {
public:
    virtual ~QueryVisitor() = default;
    virtual void Visit(const InsertQuery& query, std::string& output) = 0;
    virtual void Visit(const UpdateQuery& query, std::string& output) = 0;
    virtual void Visit(const DeleteQuery& query, std::string& output) = 0;
    virtual void Visit(const SelectQuery& query, std::string& output) = 0;
    virtual void Visit(const SqlTextQuery& query, std::string& output) = 0;
};

// A database-neutral statement description. Each back-end renders it into
// its own SQL text. The key (CRC-63 of a canonical text of the whole
// description) is recomputed by every setter and identifies the statement
// in the statement cache. Built once, a description is only read, from any
// thread.
class QueryDescription {
public:
    QueryDescription() = default;
    QueryDescription(const QueryDescription&) = delete;
    QueryDescription& operator=(const QueryDescription&) = delete;
    virtual ~QueryDescription() = default;

    virtual void Accept(QueryVisitor& visitor, std::string& output) const = 0;
    uint64_t GetKey() const { return m_key; }

protected:
    void RecomputeKey();
    void SetKey(uint64_t key) { m_key = key; }

private:
    uint64_t m_key = 0;
};

enum InsertMode : int32_t { Insert = 0, Replace = 1, InsertOrUpdate = 2, InsertIgnore = 3 };

// Columns are bound row by row, column by column, from parameter 1.
class InsertQuery : public QueryDescription {
public:
    InsertQuery(int32_t mode, std::string table, std::vector<std::string> columns,
                int32_t rowCount = 1);
    void Accept(QueryVisitor& visitor, std::string& output) const override {
        visitor.Visit(*this, output);
    }

    int32_t Mode() const { return m_mode; }
    const std::string& Table() const { return m_table; }
    const std::vector<std::string>& Columns() const { return m_columns; }
    int32_t RowCount() const { return m_rowCount; }

private:
    int32_t m_mode;
    std::string m_table;
    std::vector<std::string> m_columns;
    int32_t m_rowCount;
};

// The set columns take parameters 1..N in list order; conditions use 101 on.
class UpdateQuery : public QueryDescription {
public:
    UpdateQuery(std::string table, std::vector<std::string> columns);
    void Accept(QueryVisitor& visitor, std::string& output) const override {
        visitor.Visit(*this, output);
    }
    void SetCondition(ConditionNodePtr condition);

    const std::string& Table() const { return m_table; }
    const std::vector<std::string>& Columns() const { return m_columns; }
    const ConditionNode* Condition() const { return m_condition.get(); }

private:
    std::string m_table;
    std::vector<std::string> m_columns;
    ConditionNodePtr m_condition;
};

class DeleteQuery : public QueryDescription {
public:
    explicit DeleteQuery(std::string table);
    void Accept(QueryVisitor& visitor, std::string& output) const override {
        visitor.Visit(*this, output);
    }
    void SetCondition(ConditionNodePtr condition);

    const std::string& Table() const { return m_table; }
    const ConditionNode* Condition() const { return m_condition.get(); }

private:
    std::string m_table;
    ConditionNodePtr m_condition;
};

// The table may also be a join text of our own schema.
class SelectQuery : public QueryDescription {
public:
    SelectQuery(std::string table, std::vector<std::string> columns);
    void Accept(QueryVisitor& visitor, std::string& output) const override {
        visitor.Visit(*this, output);
    }
    void SetCondition(ConditionNodePtr condition);
    void SetOrderBy(std::string orderBy);
    void SetLimit(int64_t value, bool present);

    const std::string& Table() const { return m_table; }
    const std::vector<std::string>& Columns() const { return m_columns; }
    const ConditionNode* Condition() const { return m_condition.get(); }
    const std::string& OrderBy() const { return m_orderBy; }
    const OptionalValue<int64_t>& Limit() const { return m_limit; }

private:
    std::string m_table;
    std::vector<std::string> m_columns;
    ConditionNodePtr m_condition;
    std::string m_orderBy;
    OptionalValue<int64_t> m_limit;
};

// A literal SQL text of our own (never composed from outside input); its
// key is the CRC-63 of the text.
class SqlTextQuery : public QueryDescription {
public:
    explicit SqlTextQuery(std::string text);
    void Accept(QueryVisitor& visitor, std::string& output) const override {
        visitor.Visit(*this, output);
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// One sort key; direction 0 ascending, 1 descending.
struct OrderItem {
    std::string table;
    std::string column;
    int32_t direction = 0;
};

// "table.column ASC" or "table.column DESC"; another direction reaches the
// assertion hook and writes no direction word.
std::string OrderByToText(const OrderItem& item);
std::string OrderByToText(const std::string& table, const std::string& column, int32_t direction);
// Several items joined with ", ".
std::string OrderByToText(const std::vector<OrderItem>& items);

}  // namespace db
