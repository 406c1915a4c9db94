/*
 * Exercises JobInfoJson and JobSpecificationJson. Job type and state names must agree with the
 * model's own ToString and FromString. Partial forms fill only the members they name, and Count
 * and unknown names follow the same rules as in the other forms. Nested failures stack one prefix
 * per key. A written specification emits only present members, in key order, and reads back equal.
 */
#include <gtest/gtest.h>

#include "service/serialization/JobJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;
using formtest::Written;

TEST(JobFormsTest, NamesAgreeWithTheModelsTexts) {
    // Types 1 through 23 and states 1 through 11 are compared. The state loop checks each name by
    // reading it back through FromString.
    for (int32_t type = 1; type <= 23; ++type) {
        EXPECT_EQ(JobTypeNames().ToString(type), JobType::ToString(static_cast<JobType::Enum>(type))) << type;
    }
    for (int32_t state = 1; state <= 11; ++state) {
        EXPECT_EQ(JobState::FromString(JobStateNames().ToString(state)), state) << state;
    }
}

TEST(JobFormsTest, InfoReadsWhatIsThere) {
    // The recorder captures any assertion raised during the reads so it does not fail the run.
    testsupport::AssertionRecorder recorder;
    JobInfo job;
    JobInfoJson::Read(Parse(R"({"Id":7,"State":"WaitingForReview"})"), job);
    JobInfo expected;
    expected.Id = 7;
    expected.State = JobState::WaitingForReview;
    // Members absent from the form stay absent, so apart from Id and State the record equals a
    // default one.
    EXPECT_EQ(job, expected);

    JobInfo full;
    JobInfoJson::Read(Parse(R"({"Id":1,"IsFinished":true,"Descriptor":{"Ordinal":3},)"
                            R"("Specification":{"Type":"MoveAccountData","Parameters":"p","StartAtTime":-1},)"
                            R"("TimesInfo":{"CreationTime":10,"LastExecutionActivityTime":20},)"
                            R"("ExecutionInfo":{"Percent":50,"Message":"m","FinalizationCode":0}})"),
                      full);
    EXPECT_TRUE(full.IsFinished.Value());
    EXPECT_EQ(full.Descriptor.Ordinal.Value(), 3);
    EXPECT_FALSE(full.Descriptor.RootJobId.IsPresent());
    EXPECT_EQ(full.Specification.Type.Value(), JobType::MoveAccountData);
    // A negative StartAtTime of -1 is read as seconds, giving UnixTime::FromSeconds(-1), and is
    // not rejected.
    EXPECT_EQ(full.Specification.StartAtTime.Value(), UnixTime::FromSeconds(-1));
    EXPECT_EQ(full.TimesInfo.LastExecutionActivityTime.Value(), UnixTime::FromSeconds(20));
    // FinalizationTime was not in TimesInfo, so it stays not present.
    EXPECT_FALSE(full.TimesInfo.FinalizationTime.IsPresent());
    EXPECT_EQ(full.ExecutionInfo.Percent.Value(), 50);
    EXPECT_EQ(full.ExecutionInfo.FinalizationCode.Value(), 0);

    JobInfo described;
    JobInfoJson::Read(Parse(R"({"Descriptor":{}})"), described);
    // An empty Descriptor object leaves Descriptor at its default, so the whole record equals
    // JobInfo().
    EXPECT_EQ(described, JobInfo());
}

TEST(JobFormsTest, NamesCountAndUnknowns) {
    testsupport::AssertionRecorder recorder;
    struct Case {
        const char* text;
        int32_t state;
        int32_t type;
        size_t assertions;
    };
    // Count reads as one past the last valid value (state 12, type 24) without asserting. Running
    // and Copy each assert once, two in all, and leave 0. Cancelled and
    // PrepareDecommissionStorageNode read as the last valid values, 11 and 23.
    const Case cases[] = {
        {R"({"State":"Count","Specification":{"Type":"Count"}})", 12, 24, 0},
        {R"({"State":"Running","Specification":{"Type":"Copy"}})", 0, 0, 2},
        {R"({"State":"Cancelled","Specification":{"Type":"PrepareDecommissionStorageNode"}})", 11, 23, 0},
    };
    for (const Case& c : cases) {
        JobInfo job;
        EXPECT_EQ(testsupport::AssertionsOf(recorder, [&] { JobInfoJson::Read(Parse(c.text), job); }).size(),
                  c.assertions);
        EXPECT_EQ(job.State.Value(), c.state) << c.text;
        EXPECT_EQ(job.Specification.Type.Value(), c.type) << c.text;
    }
}

TEST(JobFormsTest, FailuresNameEveryKey) {
    JobInfo job;
    EXPECT_EQ(
        testsupport::ErrorText(
            [&] { JobInfoJson::Read(Parse(R"({"Specification":{"StartAtTime":"1"}})"), job); })
            .rfind(
                R"(JsonRpc: Key "Specification" was not parsed: JsonRpc: Key "StartAtTime" was not parsed: )",
                0),
        0u);
    // An array where the TimesInfo object belongs fails at its first member, CreationTime, so the
    // message names both keys.
    EXPECT_EQ(testsupport::ErrorText([&] { JobInfoJson::Read(Parse(R"({"TimesInfo":[1]})"), job); }),
              R"(JsonRpc: Key "TimesInfo" was not parsed: JsonRpc: Key "CreationTime" was not parsed: )"
              R"(json is not an object)");
    // A top-level array fails on Id, the first key read.
    EXPECT_EQ(testsupport::ErrorText([&] { JobInfoJson::Read(Parse("[]"), job); }),
              R"(JsonRpc: Key "Id" was not parsed: json is not an object)");
}

TEST(JobFormsTest, SpecificationAndActionWritten) {
    JobSpecification jobSpecification;
    // A default specification is written as null, not as an empty object.
    EXPECT_EQ(Written(jobSpecification, JobSpecificationJson::Write), "null");
    jobSpecification.Type = JobType::MoveAccountData;
    EXPECT_EQ(Written(jobSpecification, JobSpecificationJson::Write), R"({"Type":"MoveAccountData"})");
    jobSpecification.Parameters = std::string("{}");
    jobSpecification.StartAtTime = UnixTime::FromSeconds(-1);
    const std::string text = Written(jobSpecification, JobSpecificationJson::Write);
    // Keys come out in alphabetical order, and StartAtTime is written as a plain number of
    // seconds.
    EXPECT_EQ(text, R"({"Parameters":"{}","StartAtTime":-1,"Type":"MoveAccountData"})");
    JobSpecification back;
    JobSpecificationJson::Read(Parse(text), back);
    // Reading the written text back yields a record equal to the one written.
    EXPECT_EQ(back, jobSpecification);

    Json::Value action;
    JsonSerialization::WriteJobControlAction(JobControlAction::Close, action);
    // Control actions are written as bare name strings.
    EXPECT_EQ(action.asString(), "Close");
}

}  // namespace
