#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"
#include "base/MessageStream.h"

// A logical failure of the persistency (a value it refuses, a stored record
// it cannot read, a bulk insert that wrote another number of rows).
class DatabaseLogicalException : public Exception {
public:
    static constexpr int32_t kCode = 1800;

    explicit DatabaseLogicalException(std::string message, int32_t code = kCode)
        : Exception(std::move(message), code) {}
};

// A record the CodeBase persistency looked for is not there.
class DatabaseEntityNotFoundException : public DatabaseLogicalException {
public:
    static constexpr int32_t kCode = 1802;

    explicit DatabaseEntityNotFoundException(std::string message)
        : DatabaseLogicalException(std::move(message), kCode) {}
};

// A record would duplicate the key of a unique index.
class DatabaseUniqueConstraintViolationException : public DatabaseLogicalException {
public:
    static constexpr int32_t kCode = 1801;

    explicit DatabaseUniqueConstraintViolationException(std::string message)
        : DatabaseLogicalException(std::move(message), kCode) {}
};

// A lookup that must find at most one record found several.
class DatabaseMultipleEntitiesFoundException : public DatabaseLogicalException {
public:
    static constexpr int32_t kCode = 1804;

    explicit DatabaseMultipleEntitiesFoundException(std::string message)
        : DatabaseLogicalException(std::move(message), kCode) {}
};

[[noreturn]] void ThrowDatabaseLogicalException(MessageStream stream);
// A duplicate name or key found by a check of our own rather than a tag.
[[noreturn]] void ThrowDatabaseUniqueConstraintViolation(MessageStream stream);

// db::EntityNotFoundException with the stream's text and no query text.
[[noreturn]] void ThrowEntityNotFound(MessageStream stream);

// The table engine's error code for a duplicate key in a unique tag.
inline constexpr int32_t kDuplicateKeyEngineCode = -340;

// Call only inside a catch block. Rethrows the exception being handled
// unchanged, except a CodeBaseException whose engine code is the duplicate-key
// code, which becomes DatabaseUniqueConstraintViolationException with the
// same message.
[[noreturn]] void TranslateUniqueConstraintViolation();
