#include "persistency/schema/PersistencyExceptions.h"

#include <exception>

#include "db/DbExceptions.h"

void ThrowDatabaseLogicalException(MessageStream stream) {
    throw DatabaseLogicalException(stream.GetText());
}

void ThrowEntityNotFound(MessageStream stream) {
    throw db::EntityNotFoundException(stream.GetText(), std::string());
}

void TranslateUniqueConstraintViolation() {
    if (!std::current_exception()) {
        throw DatabaseLogicalException("TranslateUniqueConstraintViolation was called with no failure to translate.");
    }
    try {
        throw;
    } catch (const DatabaseLogicalException&) {
        // Our own failures keep their class, whatever code they carry.
        throw;
    } catch (const Exception& failure) {
        // The table layer's failures carry the engine's own (negative) code.
        if (failure.Code() == kDuplicateKeyEngineCode) {
            throw DatabaseUniqueConstraintViolationException(failure.Message());
        }
        throw;
    }
}
