#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/Values.h"

namespace db {

class BinaryConditionNode;
class UnaryConditionNode;
class FieldNode;
class PlaceholderNode;
class IntegerNode;

class ConditionVisitor {
public:
    virtual ~ConditionVisitor() = default;
    virtual void Visit(const BinaryConditionNode& node) = 0;
    virtual void Visit(const UnaryConditionNode& node) = 0;
    virtual void Visit(const FieldNode& node) = 0;
    virtual void Visit(const PlaceholderNode& node) = 0;
    virtual void Visit(const IntegerNode& node) = 0;
};

// A node of a WHERE condition. Nodes are immutable once built and own their
// children, so a finished tree can be read from any thread.
class ConditionNode {
public:
    virtual ~ConditionNode() = default;
    virtual void Accept(ConditionVisitor& visitor) const = 0;
};

using ConditionNodePtr = std::unique_ptr<ConditionNode>;

// Operator codes as stored in the descriptions; codes outside the list are
// refused when the condition is rendered.
enum BinaryOperator : int32_t {
    Less = 0,
    LessOrEqual = 1,
    Equal = 2,
    NotEqual = 3,
    Greater = 4,
    GreaterOrEqual = 5,
    And = 6,
    Or = 7,
    BitAnd = 8,
    BitOr = 9,
    Like = 10,
};

enum UnaryOperator : int32_t { Not = 0, IsNull = 1 };

class BinaryConditionNode : public ConditionNode {
public:
    BinaryConditionNode(int32_t op, ConditionNodePtr left, ConditionNodePtr right);
    void Accept(ConditionVisitor& visitor) const override { visitor.Visit(*this); }

    int32_t Operator() const { return m_operator; }
    const ConditionNode& Left() const { return *m_left; }
    const ConditionNode& Right() const { return *m_right; }

private:
    int32_t m_operator;
    ConditionNodePtr m_left;
    ConditionNodePtr m_right;
};

class UnaryConditionNode : public ConditionNode {
public:
    UnaryConditionNode(int32_t op, ConditionNodePtr child);
    void Accept(ConditionVisitor& visitor) const override { visitor.Visit(*this); }

    int32_t Operator() const { return m_operator; }
    const ConditionNode& Child() const { return *m_child; }

private:
    int32_t m_operator;
    ConditionNodePtr m_child;
};

// A column reference "table.column"; the field type picks the comparison form.
class FieldNode : public ConditionNode {
public:
    FieldNode(std::string table, std::string column, FieldType type);
    void Accept(ConditionVisitor& visitor) const override { visitor.Visit(*this); }

    const std::string& Table() const { return m_table; }
    const std::string& Column() const { return m_column; }
    FieldType Type() const { return m_type; }

private:
    std::string m_table;
    std::string m_column;
    FieldType m_type;
};

// The numbered statement parameter "?<number>".
class PlaceholderNode : public ConditionNode {
public:
    explicit PlaceholderNode(int32_t number) : m_number(number) {}
    void Accept(ConditionVisitor& visitor) const override { visitor.Visit(*this); }
    int32_t Number() const { return m_number; }

private:
    int32_t m_number;
};

// An integer literal written into the statement text.
class IntegerNode : public ConditionNode {
public:
    explicit IntegerNode(int64_t value) : m_value(value) {}
    void Accept(ConditionVisitor& visitor) const override { visitor.Visit(*this); }
    int64_t Value() const { return m_value; }

private:
    int64_t m_value;
};

// Small builders for the usual shapes.
ConditionNodePtr MakeField(const std::string& table, const std::string& column, FieldType type);
ConditionNodePtr MakePlaceholder(int32_t number);
ConditionNodePtr MakeBinary(int32_t op, ConditionNodePtr left, ConditionNodePtr right);
// (table.column = ?number)
ConditionNodePtr MakeFieldEqualsPlaceholder(const std::string& table, const std::string& column,
                                            FieldType type, int32_t number);

}  // namespace db
