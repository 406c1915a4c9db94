/*
 * Throw helpers raise the matching persistency exception with a MessageStream's text.
 * TranslateUniqueConstraintViolation rethrows the exception in flight and maps the engine's
 * duplicate-key code to the unique-constraint exception.
 */
#include "persistency/schema/PersistencyExceptions.h"

#include <exception>

#include "codebase/CodeBaseExceptions.h"
#include "db/DbExceptions.h"

void ThrowDatabaseLogicalException(MessageStream stream) {
    throw DatabaseLogicalException(stream.GetText());
}

void ThrowDatabaseUniqueConstraintViolation(MessageStream stream) {
    throw DatabaseUniqueConstraintViolationException(stream.GetText());
}

void ThrowEntityNotFound(MessageStream stream) {
    throw db::EntityNotFoundException(stream.GetText(), std::string());
}

void TranslateUniqueConstraintViolation() {
    // A bare throw with no active exception would call std::terminate, so this case is raised as a
    // logical failure instead.
    if (!std::current_exception()) {
        throw DatabaseLogicalException("TranslateUniqueConstraintViolation was called with no failure to translate.");
    }
    try {
        throw;
    } catch (const CodeBaseException& failure) {
        if (failure.Code() == kDuplicateKeyEngineCode) {
            throw DatabaseUniqueConstraintViolationException(failure.what());
        }
        // Any other engine code is rethrown unchanged; exception types other than
        // CodeBaseException are not caught here and propagate as they are.
        throw;
    }
}
