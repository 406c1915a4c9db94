/*
 * Tests job metadata: the name conversions of JobType and JobState, the per-type policy table
 * behind JobMeta, and the defaults of JobInfo. Unknown values and texts are reported by throwing
 * SpecificException<105>, and JobMessage105Of returns its message. The messages are compared word
 * for word, including the quoted text and the function name. Valid JobType values run from 1 to 23
 * and JobState from 1 to 11, and the values on either side are rejected.
 */
#include "model/JobInfo.h"

#include <gtest/gtest.h>

#include "base/Exception.h"

namespace {

// Unlike Message105Of, this helper does not check the exception's code. It returns the message, or
// fails the test and returns the empty string when nothing is thrown.
template <typename Action>
std::string JobMessage105Of(Action&& action) {
    try {
        action();
    } catch (const SpecificException<105>& e) {
        return e.what();
    }
    ADD_FAILURE() << "no SpecificException<105>";
    return {};
}

TEST(JobTypeTest, EveryNameRoundTrips) {
    // The names are in enumerator order, so index value-1 holds the name of value; reordering
    // either side fails the loop below.
    const char* names[] = {"ConsolidateStorageNodeData",
                           "ConsolidateAccountData",
                           "DeleteAccount",
                           "CopyAccountData",
                           "DeleteAccountData",
                           "ControlAccountData",
                           "CheckCabinetConsistency",
                           "RelocateAccountNode",
                           "ControlAccountNode",
                           "ChangeStorageNodeCredentials",
                           "ChangeCredentialsOnStorageNode",
                           "ChangeCredentialsInDatabase",
                           "UninstallAccount",
                           "SendAccountCommand",
                           "MoveAccountData",
                           "ConsolidateAccountDataFromNodes",
                           "AssignDeviceToHomeNode",
                           "MovePartnerData",
                           "MoveAllAccountData",
                           "MoveAccountDataFromNodes",
                           "ReserveStorageOnAccountNode",
                           "DecommissionStorageNode",
                           "PrepareDecommissionStorageNode"};
    for (int value = 1; value <= 23; ++value) {
        const auto type = static_cast<JobType::Enum>(value);
        EXPECT_EQ(JobType::ToString(type), names[value - 1]);
        EXPECT_EQ(JobType::FromString(names[value - 1]), type);
    }
    EXPECT_EQ(JobType::FromString("MoveAccountData"), JobType::MoveAccountData);
    // MoveAccountData is pinned at 15, matching its place in the list above.
    EXPECT_EQ(JobType::MoveAccountData, 15);
}

TEST(JobTypeTest, UnknownValuesAndTextsThrow) {
    // 0, 24 (one past the last type) and -1 all throw.
    for (const int value : {0, 24, -1}) {
        EXPECT_EQ(JobMessage105Of([&] { JobType::ToString(static_cast<JobType::Enum>(value)); }),
                  "JobType::ToString: invalid JobType::Enum value")
            << value;
    }
    // "Undefined" is not an accepted name, and matching is sensitive to case and whitespace. The
    // message quotes the text in double quotes.
    for (const std::string text : {"Undefined", "", "moveaccountdata", " MoveAccountData"}) {
        EXPECT_EQ(JobMessage105Of([&] { JobType::FromString(text); }),
                  "JobType::FromString: invalid JobType string value \"" + text + "\"");
    }
}

TEST(JobStateTest, NamesAndUnknownTexts) {
    const char* names[] = {"Initial",           "Approved",         "TakenForExecution",
                           "InProgress",        "Completed",        "Failed",
                           "WaitingForChildren", "WaitingForReview", "ToBeCancelled",
                           "Cancelling",        "Cancelled"};
    for (int value = 1; value <= 11; ++value) {
        EXPECT_EQ(JobState::FromString(names[value - 1]), value);
    }
    EXPECT_EQ(JobState::FromString("WaitingForReview"), JobState::WaitingForReview);
    // JobState's message starts with a capital "Invalid", unlike JobType's, and the test holds it
    // to that wording.
    for (const std::string text : {"cancelled", "Undefined", ""}) {
        EXPECT_EQ(JobMessage105Of([&] { JobState::FromString(text); }),
                  "JobState::FromString: Invalid JobState string value \"" + text + "\"");
    }
}

TEST(JobMetaTest, TableValues) {
    struct Case {
        JobType::Enum type;
        JobMeta expected;
    };
    // Builds an expected JobMeta from DeleteAccount's and overwrites executor and dispatch. This
    // works only because the approval and completion policies are 0 for every type, which the
    // final loop checks.
    auto meta = [](int32_t executor, int32_t dispatch) {
        JobMeta m(JobType::DeleteAccount);
        m.ExecutorType = executor;
        m.DispatchPolicy = dispatch;
        return m;
    };
    // A sample of types: the executor is 1 or 2 and the dispatch policy 0 or 1. For example,
    // CopyAccountData has executor 2 and dispatch 1.
    const Case cases[] = {
        {JobType::ConsolidateStorageNodeData, meta(1, 0)},
        {JobType::CopyAccountData, meta(2, 1)},
        {JobType::RelocateAccountNode, meta(1, 1)},
        {JobType::ChangeStorageNodeCredentials, meta(1, 0)},
        {JobType::ChangeCredentialsOnStorageNode, meta(2, 1)},
        {JobType::ChangeCredentialsInDatabase, meta(1, 1)},
        {JobType::MoveAccountDataFromNodes, meta(1, 0)},
        {JobType::DecommissionStorageNode, meta(2, 1)},
        {JobType::PrepareDecommissionStorageNode, meta(1, 0)},
    };
    for (const Case& c : cases) {
        // The constructor and the static getters must agree for each type.
        EXPECT_EQ(JobMeta(c.type), c.expected) << c.type;
        EXPECT_EQ(JobMeta::GetExecutorType(c.type), c.expected.ExecutorType) << c.type;
        EXPECT_EQ(JobMeta::GetDispatchPolicy(c.type), c.expected.DispatchPolicy) << c.type;
    }
    for (int value = 1; value <= 23; ++value) {
        const JobMeta m(static_cast<JobType::Enum>(value));
        EXPECT_EQ(m.ApprovalPolicy, 0);
        EXPECT_EQ(m.CompletionPolicy, 0);
    }
}

TEST(JobMetaTest, EachFunctionNamesItselfForAnUnknownType) {
    struct Case {
        const char* name;
        int32_t (*function)(JobType::Enum);
    };
    const Case cases[] = {{"JobMeta::GetExecutorType", &JobMeta::GetExecutorType},
                          {"JobMeta::GetApprovalPolicy", &JobMeta::GetApprovalPolicy},
                          {"JobMeta::GetDispatchPolicy", &JobMeta::GetDispatchPolicy},
                          {"JobMeta::GetCompletionPolicy", &JobMeta::GetCompletionPolicy}};
    for (const Case& c : cases) {
        // 0 and 24 lie just outside the valid range 1..23.
        for (const int value : {0, 24}) {
            EXPECT_EQ(JobMessage105Of([&] { c.function(static_cast<JobType::Enum>(value)); }),
                      std::string(c.name) + ": invalid JobType::Enum value");
        }
    }
    // Constructing a JobMeta for Undefined fails with the executor getter's message, so that
    // getter is the first to reject the type.
    EXPECT_EQ(JobMessage105Of([] { JobMeta meta(JobType::Undefined); }),
              "JobMeta::GetExecutorType: invalid JobType::Enum value");
}

TEST(JobInfoTest, DefaultHasEveryMemberAbsent) {
    const JobInfo job;
    EXPECT_FALSE(job.Id.IsPresent());
    EXPECT_FALSE(job.State.IsPresent());
    EXPECT_FALSE(job.IsFinished.IsPresent());
    // The descriptor is compared with a default one as a whole, while the nested records below are
    // checked one member each.
    EXPECT_EQ(job.Descriptor, JobDescriptor());
    EXPECT_FALSE(job.Specification.Type.IsPresent());
    EXPECT_FALSE(job.TimesInfo.CreationTime.IsPresent());
    EXPECT_FALSE(job.ExecutionInfo.Percent.IsPresent());
}

}  // namespace
