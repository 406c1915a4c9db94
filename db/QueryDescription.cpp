#include "db/QueryDescription.h"

#include "core/logging/AssertionHook.h"
#include "core/logging/Crc.h"
#include "db/SqlRenderer.h"

namespace db {

void QueryDescription::RecomputeKey() { m_key = Crc63OfText(CanonicalText(*this)); }

InsertQuery::InsertQuery(int32_t mode, std::string table, std::vector<std::string> columns,
                         int32_t rowCount)
    : m_mode(mode), m_table(std::move(table)), m_columns(std::move(columns)), m_rowCount(rowCount) {
    RecomputeKey();
}

UpdateQuery::UpdateQuery(std::string table, std::vector<std::string> columns)
    : m_table(std::move(table)), m_columns(std::move(columns)) {
    RecomputeKey();
}

void UpdateQuery::SetCondition(ConditionNodePtr condition) {
    m_condition = std::move(condition);
    RecomputeKey();
}

DeleteQuery::DeleteQuery(std::string table) : m_table(std::move(table)) { RecomputeKey(); }

void DeleteQuery::SetCondition(ConditionNodePtr condition) {
    m_condition = std::move(condition);
    RecomputeKey();
}

SelectQuery::SelectQuery(std::string table, std::vector<std::string> columns)
    : m_table(std::move(table)), m_columns(std::move(columns)) {
    RecomputeKey();
}

void SelectQuery::SetCondition(ConditionNodePtr condition) {
    m_condition = std::move(condition);
    RecomputeKey();
}

void SelectQuery::SetOrderBy(std::string orderBy) {
    m_orderBy = std::move(orderBy);
    RecomputeKey();
}

void SelectQuery::SetLimit(int64_t value, bool present) {
    if (present) {
        m_limit = value;
    } else {
        m_limit.Reset();
    }
    RecomputeKey();
}

SqlTextQuery::SqlTextQuery(std::string text) : m_text(std::move(text)) { SetKey(Crc63OfText(m_text)); }

std::string OrderByToText(const std::string& table, const std::string& column, int32_t direction) {
    std::string text = table + "." + column + " ";
    if (direction == 0) {
        text += "ASC";
    } else if (direction == 1) {
        text += "DESC";
    } else {
        QUINDLE_ASSERT_TEXT("!\"Unsupported order direction\"");
    }
    return text;
}

std::string OrderByToText(const OrderItem& item) {
    return OrderByToText(item.table, item.column, item.direction);
}

std::string OrderByToText(const std::vector<OrderItem>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ", ";
        text += OrderByToText(items[i]);
    }
    return text;
}

}  // namespace db
