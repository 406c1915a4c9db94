#include "db/DbExceptions.h"

namespace db {

DbException::DbException(const std::string& message) : Exception(message, kCode) {}

DbException::DbException(const std::string& message, std::string queryText)
    : Exception(message, kCode), m_queryText(std::move(queryText)) {}

NullValueException::NullValueException(const std::string& text)
    : DbException("Trying to obtain Null value. " + text) {}

uint32_t GetRetryableDbActionTimeLimit(const DbException&) { return RetryableDbActionTimeLimit; }

}  // namespace db
