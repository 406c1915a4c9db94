/*
 * Tests the persistency exception classes. It checks the numeric code each class carries, that the
 * specific classes can be used through DatabaseLogicalException pointers, that the throw helpers
 * take their text from a MessageStream, and that TranslateUniqueConstraintViolation replaces only
 * the engine's duplicate-key failure with DatabaseUniqueConstraintViolationException. Translated
 * throws a given failure, calls the translator inside the catch block, and returns whatever
 * escapes so each case can rethrow it and inspect it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "codebase/CodeBaseExceptions.h"
#include "db/DbExceptions.h"
#include "persistency/schema/PersistencyExceptions.h"

namespace {

// Runs `failure` inside a catch block that translates, as the table
// persistency does, and returns what leaves it.
template <typename Failure>
std::exception_ptr Translated(const Failure& failure) {
    // The outer try catches whatever leaves the inner handler, whether it is a translated
    // exception or the original one thrown again.
    try {
        try {
            throw failure;
        } catch (const std::exception&) {
            // The translator takes no argument, so it is called inside the catch block, where the
            // exception being handled is still current.
            TranslateUniqueConstraintViolation();
        }
    } catch (...) {
        return std::current_exception();
    }
    // A null pointer here means the translator returned without throwing anything.
    return nullptr;
}

TEST(PersistencyExceptionsTest, CodesAndBases) {
    const DatabaseEntityNotFoundException notFound("missing");
    const DatabaseUniqueConstraintViolationException duplicate("twice");
    const DatabaseMultipleEntitiesFoundException several("many");
    const DatabaseLogicalException logical("bad");
    // The one-argument constructors give fixed codes: 1800 for the base, 1801 for a duplicate,
    // 1802 for not found and 1804 for several found. The second constructor argument overrides the
    // code, as 1234 shows.
    EXPECT_EQ(logical.Code(), 1800);
    EXPECT_EQ(notFound.Code(), 1802);
    EXPECT_EQ(duplicate.Code(), 1801);
    EXPECT_EQ(several.Code(), 1804);
    EXPECT_EQ(DatabaseLogicalException("coded", 1234).Code(), 1234);
    // This array compiles only if all three classes derive from DatabaseLogicalException. what()
    // through the base pointer still gives each message.
    const DatabaseLogicalException* bases[] = {&notFound, &duplicate, &several};
    EXPECT_STREQ(bases[0]->what(), "missing");
    EXPECT_STREQ(bases[1]->what(), "twice");
    EXPECT_STREQ(bases[2]->what(), "many");
}

TEST(PersistencyExceptionsTest, ThrowHelpersUseTheStreamText) {
    try {
        // The stream joins its pieces, so 100 becomes the text "100" at the end of the message.
        ThrowDatabaseLogicalException(MessageStream() << "Partner name is longer than " << 100);
        FAIL();
    } catch (const DatabaseLogicalException& failure) {
        EXPECT_STREQ(failure.what(), "Partner name is longer than 100");
        EXPECT_EQ(failure.Code(), 1800);
    }
    try {
        // The expected db::EntityNotFoundException has empty query text and code 1800, not the
        // 1802 of DatabaseEntityNotFoundException.
        ThrowEntityNotFound(MessageStream() << "Partner #" << 7 << " not found in the database");
        FAIL();
    } catch (const db::EntityNotFoundException& failure) {
        EXPECT_STREQ(failure.what(), "Partner #7 not found in the database");
        EXPECT_EQ(failure.GetQueryText(), "");
        EXPECT_EQ(failure.Code(), 1800);
    }
}

TEST(PersistencyExceptionsTest, OnlyTheEngineDuplicateKeyFailureIsTranslated) {
    // The engine's duplicate key in a unique tag, also when it names its operation.
    const CodeBaseException duplicate("Duplicate key (-340) for table partner", kDuplicateKeyEngineCode);
    // Wrapping the failure with an operation name must not hide the engine code from the
    // translator.
    const DescriptiveCodeBaseException described(duplicate, "Append");
    const auto expectTranslated = [](std::exception_ptr leaving, const std::string& message) {
        try {
            std::rethrow_exception(leaving);
        } catch (const DatabaseUniqueConstraintViolationException& translated) {
            EXPECT_EQ(translated.Message(), message);
            EXPECT_EQ(translated.Code(), 1801);
        } catch (...) {
            ADD_FAILURE() << message << " was not translated";
        }
    };
    // The translated exception keeps the original Message() text but takes code 1801.
    expectTranslated(Translated(duplicate), duplicate.Message());
    expectTranslated(Translated(described), described.Message());

    // Everything else leaves unchanged, with its own class and code.
    try {
        // An engine failure with another code stays a CodeBaseException with code -1. The first
        // catch shows it did not become any DatabaseLogicalException.
        std::rethrow_exception(Translated(CodeBaseException("Failed to update field NAME (-1) t", -1)));
    } catch (const DatabaseLogicalException&) {
        FAIL() << "translated an engine failure that is no duplicate key";
    } catch (const CodeBaseException& failure) {
        EXPECT_EQ(failure.Code(), -1);
    }
    // Only the engine's code counts, not the same number elsewhere.
    EXPECT_THROW(std::rethrow_exception(Translated(Exception("not the engine", -340))), Exception);
    try {
        std::rethrow_exception(Translated(Exception("not the engine", -340)));
    } catch (const DatabaseUniqueConstraintViolationException&) {
        FAIL() << "translated a failure that is not the engine's";
    } catch (const Exception&) {
    }
    // Other classes also pass through unchanged, including the db layer's own unique-key exception
    // and the persistency's own exceptions.
    EXPECT_THROW(std::rethrow_exception(Translated(OutOfDiskSpaceException("/data/t.d"))), OutOfDiskSpaceException);
    EXPECT_THROW(std::rethrow_exception(Translated(db::UniqueKeyConstraintException("dup", "INSERT"))),
                 db::UniqueKeyConstraintException);
    EXPECT_THROW(std::rethrow_exception(Translated(DatabaseEntityNotFoundException("x"))),
                 DatabaseEntityNotFoundException);
    EXPECT_THROW(std::rethrow_exception(Translated(std::runtime_error("plain"))), std::runtime_error);
}

}  // namespace
