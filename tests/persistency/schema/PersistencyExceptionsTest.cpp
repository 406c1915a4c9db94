#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "db/DbExceptions.h"
#include "persistency/schema/PersistencyExceptions.h"

namespace {

// Runs `failure` inside a catch block that translates, as the table
// persistency does, and returns what leaves it.
template <typename Failure>
std::exception_ptr Translated(const Failure& failure) {
    try {
        try {
            throw failure;
        } catch (const std::exception&) {
            TranslateUniqueConstraintViolation();
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST(PersistencyExceptionsTest, CodesAndBases) {
    const DatabaseEntityNotFoundException notFound("missing");
    const DatabaseUniqueConstraintViolationException duplicate("twice");
    const DatabaseMultipleEntitiesFoundException several("many");
    const DatabaseLogicalException logical("bad");
    EXPECT_EQ(logical.Code(), 1800);
    EXPECT_EQ(notFound.Code(), 1802);
    EXPECT_EQ(duplicate.Code(), 1801);
    EXPECT_EQ(several.Code(), 1800);
    EXPECT_EQ(DatabaseLogicalException("coded", 1234).Code(), 1234);
    const DatabaseLogicalException* bases[] = {&notFound, &duplicate, &several};
    EXPECT_STREQ(bases[0]->what(), "missing");
    EXPECT_STREQ(bases[1]->what(), "twice");
    EXPECT_STREQ(bases[2]->what(), "many");
}

TEST(PersistencyExceptionsTest, ThrowHelpersUseTheStreamText) {
    try {
        ThrowDatabaseLogicalException(MessageStream() << "Partner name is longer than " << 100);
        FAIL();
    } catch (const DatabaseLogicalException& failure) {
        EXPECT_STREQ(failure.what(), "Partner name is longer than 100");
        EXPECT_EQ(failure.Code(), 1800);
    }
    try {
        ThrowEntityNotFound(MessageStream() << "Partner #" << 7 << " not found in the database");
        FAIL();
    } catch (const db::EntityNotFoundException& failure) {
        EXPECT_STREQ(failure.what(), "Partner #7 not found in the database");
        EXPECT_EQ(failure.GetQueryText(), "");
        EXPECT_EQ(failure.Code(), 1800);
    }
}

TEST(PersistencyExceptionsTest, OnlyTheEngineDuplicateKeyFailureIsTranslated) {
    // The table engine's duplicate key in a unique tag.
    try {
        std::rethrow_exception(Translated(Exception("Duplicate key for table partner", -340)));
    } catch (const DatabaseUniqueConstraintViolationException& failure) {
        EXPECT_STREQ(failure.what(), "Duplicate key for table partner");
        EXPECT_EQ(failure.Code(), 1801);
    }

    // Everything else leaves unchanged, with its own class.
    EXPECT_THROW(std::rethrow_exception(Translated(Exception("Failed to update field NAME (-1) t", -1))),
                 Exception);
    try {
        std::rethrow_exception(Translated(Exception("other", -1)));
    } catch (const DatabaseLogicalException&) {
        FAIL() << "translated an engine failure that is no duplicate key";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), -1);
    }
    EXPECT_THROW(std::rethrow_exception(Translated(db::UniqueKeyConstraintException("dup", "INSERT"))),
                 db::UniqueKeyConstraintException);
    EXPECT_THROW(std::rethrow_exception(Translated(DatabaseEntityNotFoundException("x"))),
                 DatabaseEntityNotFoundException);
    EXPECT_THROW(std::rethrow_exception(Translated(DatabaseLogicalException("x", -340))), DatabaseLogicalException);
    try {
        std::rethrow_exception(Translated(DatabaseLogicalException("x", -340)));
    } catch (const DatabaseUniqueConstraintViolationException&) {
        FAIL() << "a logical failure is never an engine failure";
    } catch (const DatabaseLogicalException&) {
    }
    EXPECT_THROW(std::rethrow_exception(Translated(std::runtime_error("plain"))), std::runtime_error);
}

}  // namespace
