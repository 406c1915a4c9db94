#include "db/ConditionNode.h"

#include <stdexcept>

namespace db {

namespace {

ConditionNodePtr Required(ConditionNodePtr node) {
    if (!node) {
        throw std::invalid_argument("A condition node needs every operand");
    }
    return node;
}

}  // namespace

BinaryConditionNode::BinaryConditionNode(int32_t op, ConditionNodePtr left, ConditionNodePtr right)
    : m_operator(op), m_left(Required(std::move(left))), m_right(Required(std::move(right))) {}

UnaryConditionNode::UnaryConditionNode(int32_t op, ConditionNodePtr child)
    : m_operator(op), m_child(Required(std::move(child))) {}

FieldNode::FieldNode(std::string table, std::string column, FieldType type)
    : m_table(std::move(table)), m_column(std::move(column)), m_type(type) {}

ConditionNodePtr MakeField(const std::string& table, const std::string& column, FieldType type) {
    return std::make_unique<FieldNode>(table, column, type);
}

ConditionNodePtr MakePlaceholder(int32_t number) { return std::make_unique<PlaceholderNode>(number); }

ConditionNodePtr MakeBinary(int32_t op, ConditionNodePtr left, ConditionNodePtr right) {
    return std::make_unique<BinaryConditionNode>(op, std::move(left), std::move(right));
}

ConditionNodePtr MakeFieldEqualsPlaceholder(const std::string& table, const std::string& column,
                                            FieldType type, int32_t number) {
    return MakeBinary(BinaryOperator::Equal, MakeField(table, column, type), MakePlaceholder(number));
}

}  // namespace db
