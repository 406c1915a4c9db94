#include <gtest/gtest.h>

#include "core/util/OtherExceptions.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"

TEST(RetryableActionExceptionTest, LimitsAndCodes) {
    const NoConnectionException plain("down", 7);
    EXPECT_FALSE(plain.HasTimeLimit());
    EXPECT_EQ(plain.GetReason(), 0);
    const NoConnectionException limited("down", 7, 30);
    EXPECT_TRUE(limited.HasTimeLimit());
    EXPECT_EQ(limited.TimeLimit(), 30u);
    EXPECT_FALSE(limited.HasAttemptsLimit());
    EXPECT_EQ(RetryableActionException("x").Code(), 241);
    EXPECT_EQ(UnauthorizedException("x").Code(), 241);
    EXPECT_EQ(ResourceNoLongerAvailableException("x").Code(), 102);

    try {
        throw NoConnectionException("lost", 5);
    } catch (const RetryableActionException& e) {
        EXPECT_EQ(e.Code(), 5);
    }
}

TEST(RetryableActionExceptionTest, RaiseThrowsTheBaseClassOfTheOperations) {
    const ManagementServiceUnavailableException unavailable("no node");
    bool caughtAsBase = false;
    try {
        try {
            unavailable.Raise();
        } catch (const ManagementServiceUnavailableException&) {
            FAIL() << "Raise must not rethrow the derived class";
        }
    } catch (const RetryableActionException& e) {
        caughtAsBase = true;
        EXPECT_EQ(e.Code(), 1704);
        EXPECT_STREQ(e.what(), "no node");
    }
    EXPECT_TRUE(caughtAsBase);
    EXPECT_THROW(NoConnectionException("lost", 5, 10).Raise(), NoConnectionException);
}

TEST(SynchronizationExceptionTest, FamilyAndThrowHelpers) {
    EXPECT_THROW(throw TargetResourceAlreadyExistsException("x", 1),
                 GeneralSynchronizationException);
    bool generalCaught = false;
    try {
        try {
            throw ResourceNotFoundException("gone");
        } catch (const GeneralSynchronizationException&) {
            generalCaught = true;
        }
    } catch (const SynchronizationException& e) {
        EXPECT_EQ(e.Code(), 221);
    }
    EXPECT_FALSE(generalCaught);

    try {
        ThrowGeneralSynchronizationException(CodedMessageStream(228) << "busy");
    } catch (const GeneralSynchronizationException& e) {
        EXPECT_EQ(e.Code(), 228);
    }
    try {
        ThrowResourceNotFoundException(MessageStream() << "missing");
    } catch (const ResourceNotFoundException& e) {
        EXPECT_EQ(e.Code(), 221);
    }
    EXPECT_EQ(TransferAbortedException("x").Code(), 229);
    EXPECT_EQ(RangeRequestNotSupportedException("x").Code(), 246);
    EXPECT_EQ(Http::HttpException("x", 404).Code(), 219);
    EXPECT_EQ(Security::AuthenticationHelper::FraudVisaException("x").Code(), 405);
    EXPECT_EQ(AccessDeniedException("denied", "/p", "").Path(), "/p");
}
