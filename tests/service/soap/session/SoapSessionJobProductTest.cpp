// Jobs and products, each operation once against a canned reply of the
// fake, and the job conversion over a table of wire records.
#include <gtest/gtest.h>

#include "service/soap/SoapJobConverters.h"
#include "service/soap/SoapProductConverters.h"
#include "service/soap/SoapValueHelpers.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

class SoapSessionJobProductTest : public SoapSessionFixture {};

// Runs each job operation once against a canned reply, then checks that every request body went
// out exactly once, which also shows that the refused call sent nothing.
TEST_F(SoapSessionJobProductTest, JobsEachOnce) {
    // The first argument matches the retry count that the log-in tests pass, and the second
    // matches the log-in mode; here there are five retries and a plain log-in.
    auto session = NewSession(5, 0, PlainUrl());

    // The canned reply answers the next AddRootJob call, and its jobId of 70 becomes the return
    // value.
    CannedReply("AddRootJob", "<mansvc:AddRootJobResponse><jobId>70</jobId></mansvc:AddRootJobResponse>");
    // Only Parameters is set, so the request checked below must carry a specification holding just
    // the parameters element.
    JobSpecification parametersOnly;
    parametersOnly.Parameters = std::string("node=3");
    // 12 goes out as partnerId and 4 as executorId, as the first expected fragment shows.
    EXPECT_EQ(70, session->AddRootJob(12, parametersOnly, 4));

    CannedReply("ControlJob", "<mansvc:ControlJobResponse/>");
    // An empty response body is enough for a call that returns nothing.
    session->ControlJob(70, JobControlAction::Cancel);
    // Action 6 is outside JobControlAction, so the call fails with 105 and, as the ControlJob
    // count below shows, nothing is sent.
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                       session->ControlJob(70, static_cast<JobControlAction::Enum>(6));
                   }).first);

    // There are two records. The first has every member filled in, with flags saying Finished
    // although its state is InProgress. The second has a state that JobState lacks.
    CannedReply("EnumerateJobs",
                "<mansvc:EnumerateJobsResponse><jobs>"
                "<jobInfo><id>70</id><state>InProgress</state><flags><string>Finished</string></flags>"
                "<creationTime>1969-12-31T23:59:59Z</creationTime><specification><type>DecommissionStorageNode</type>"
                "<startAtTime>1969-12-31T23:59:59Z</startAtTime></specification>"
                "<executionInfo><percent>40</percent><message>copying</message></executionInfo></jobInfo>"
                "<jobInfo><id>71</id><state>Sleeping</state></jobInfo>"
                "</jobs></mansvc:EnumerateJobsResponse>");
    // The records are read one at a time through Next, so a bad record fails only when it is
    // reached.
    auto jobs = session->EnumerateJobs(12);
    JobInfo job;
    ASSERT_TRUE(jobs->Next(job));
    EXPECT_EQ(70, job.Id.Value());
    EXPECT_EQ(JobState::InProgress, job.State.Value());
    // IsFinished comes from the flag set, not from the state.
    EXPECT_TRUE(job.IsFinished.Value());
    // A time one second before the epoch reads back as 0 seconds, as in the converter table below.
    EXPECT_EQ(0, job.TimesInfo.CreationTime.Value().Seconds());
    EXPECT_EQ(JobType::DecommissionStorageNode, job.Specification.Type.Value());
    EXPECT_EQ(0, job.Specification.StartAtTime.Value().Seconds());
    // The reply's specification has no parameters element, so the member stays absent instead of
    // becoming an empty string.
    EXPECT_FALSE(job.Specification.Parameters.IsPresent());
    EXPECT_EQ(40, job.ExecutionInfo.Percent.Value());
    EXPECT_EQ("copying", job.ExecutionInfo.Message.Value());
    // A state the domain does not know fails at the step that meets it.
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { jobs->Next(job); }).first);

    // Requests() returns the bodies the fake received, and CountWith counts those containing a
    // fragment.
    const std::vector<std::string> requests = Requests();
    for (const char* expected : {
             "<partnerId>12</partnerId><specification><parameters>node=3</parameters></specification>"
             "<executorId>4</executorId>",
             "ControlJob><request><jobId>70</jobId><action>Cancel</action></request>",
             "EnumerateJobs><request><partnerId>12</partnerId></request>",
         }) {
        // The streamed fragment is the failure message, so a miss names the fragment that was not
        // found.
        EXPECT_EQ(1u, CountWith(requests, expected)) << expected;
    }
    // A second ControlJob request would mean that the out-of-range action had been sent.
    EXPECT_EQ(1u, CountWith(requests, "ControlJob>"));
}

// Runs each product operation once against a canned reply, checking both the records read back and
// the bodies sent.
TEST_F(SoapSessionJobProductTest, ProductsEachOnce) {
    auto session = NewSession(5, 0, PlainUrl());
    // The feature list repeats HistoryLimit with 30 and then 60. This is used to show which
    // duplicate the reader keeps.
    const std::string product = "<productInfo><id>5</id><name>Gold</name><partnerId>12</partnerId><features>"
                                "<pair><first>HistoryLimit</first><second>30</second></pair>"
                                "<pair><first>HistoryLimit</first><second>60</second></pair>"
                                "</features></productInfo>";

    // added has no Id, so the request shows id 0 and an empty features element.
    CannedReply("AddProduct", "<mansvc:AddProductResponse><productId>5</productId></mansvc:AddProductResponse>");
    ProductInfo added;
    added.Name = OptionalNonEmptyString("Gold");
    added.PartnerId = 12;
    EXPECT_EQ(5, session->AddProduct(added));

    // The reply comes in a versioned namespace prefix that the session still parses.
    CannedReply("GetProductInfo", "<mansvc-13-5-2:GetProductInfoResponce xmlns:mansvc-13-5-2="
                                  "\"urn:zorv-com:cloud:mansvc:13.5.2\">" +
                                      product + "</mansvc-13-5-2:GetProductInfoResponce>");
    // true goes out as returnModifiedFeaturesOnly.
    const ProductInfo read = session->GetProductInfo(5, true);
    EXPECT_EQ(5, read.Id.Value());
    EXPECT_EQ("Gold", read.Name.Get());
    // Of the two HistoryLimit pairs, only the first, 30, is kept in Features.
    EXPECT_EQ((FeatureMap{{ProductFeature::HistoryLimit, "30"}}), read.Features);

    CannedReply("ModifyProduct", "<mansvc:EmptyResponse/>");
    // The record just read is sent back as is, including its single feature, as the third expected
    // fragment shows.
    session->ModifyProduct(read);
    CannedReply("RemoveProduct", "<mansvc:EmptyResponse/>");
    session->RemoveProduct(5);

    // The restrictions repeat HistoryLimit with 30 and then 90, the reverse of the case above.
    CannedReply("EnumerateProducts",
                "<mansvc-13-2-2:EnumerateProductsResponse xmlns:mansvc-13-2-2=\"urn:zorv-com:cloud:mansvc:13.2.2\">"
                "<products>" +
                    product +
                    "</products><featuresRestrictions>"
                    "<pair><first>HistoryLimit</first><second>30</second></pair>"
                    "<pair><first>HistoryLimit</first><second>90</second></pair>"
                    "</featuresRestrictions></mansvc-13-2-2:EnumerateProductsResponse>");
    // The map starts with Backup so the test can show that the call replaces the caller's
    // restrictions instead of merging into them.
    FeatureMap restrictions{{ProductFeature::Backup, "1"}};
    // 12 is sent as partnerId and true as currentPartnerOnly.
    auto products = session->EnumerateProducts(12, true, restrictions);
    // Backup is gone, and for restrictions the later duplicate, 90, wins, unlike the features of a
    // product, where 30 was kept.
    EXPECT_EQ((FeatureMap{{ProductFeature::HistoryLimit, "90"}}), restrictions);
    ProductInfo item;
    ASSERT_TRUE(products->Next(item));
    // The enumerated record converts exactly like the one from GetProductInfo.
    EXPECT_EQ(read, item);
    EXPECT_FALSE(products->Next(item));

    // An unnamed product is refused before anything is sent.
    EXPECT_THROW(session->AddProduct(ProductInfo()), std::system_error);
    // added still has no Id, and modifying it fails with 105.
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { session->ModifyProduct(added); }).first);

    const std::vector<std::string> requests = Requests();
    for (const char* expected : {
             "<productInfo><id>0</id><name>Gold</name><partnerId>12</partnerId><features></features></productInfo>",
             "GetProductInfo><request><productId>5</productId><returnModifiedFeaturesOnly>true"
             "</returnModifiedFeaturesOnly></request>",
             "<productInfo><id>5</id><name>Gold</name><partnerId>12</partnerId><features><pair><first>HistoryLimit"
             "</first><second>30</second></pair></features></productInfo>",
             "RemoveProduct><request><productId>5</productId></request>",
             "EnumerateProducts><request><partnerId>12</partnerId><currentPartnerOnly>true</currentPartnerOnly>",
         }) {
        EXPECT_EQ(1u, CountWith(requests, expected)) << expected;
    }
    // Only the named add reached the fake.
    EXPECT_EQ(1u, CountWith(requests, "AddProduct>"));
}

// Converts hand-built wire records, one per table case, and checks which members end up present or
// which error code is raised.
TEST(SoapJobConverterTest, WireRecordsToJobs) {
    // The wire members are pointers, so the values they point at live here, outside the loop, for
    // as long as every case needs them.
    std::string state = "Completed";
    std::string badType = "NoSuchJob";
    // -1 and 0 show how the two boundary times are treated.
    common__DateTime minusOne = -1;
    common__DateTime zero = 0;
    storsvc__ArrayOfJobFlags noFlags;
    storsvc__ArrayOfJobFlags finished;
    finished.string.insert(storsvc__JobFlag__Finished);
    storsvc__JobSpecification badSpecification;
    badSpecification.type = &badType;

    // fill sets wire pointers on a fresh record. check runs only when failure is 0, which means no
    // error is expected; otherwise failure is the expected code.
    struct Case {
        const char* name;
        std::function<void(storsvc__JobInfo&)> fill;
        std::function<void(const JobInfo&)> check;
        int32_t failure;
    };
    const std::vector<Case> cases = {
        {"absent members stay unset", [](storsvc__JobInfo&) {},
         [](const JobInfo& job) {
             EXPECT_FALSE(job.State.IsPresent());
             EXPECT_FALSE(job.Specification.Type.IsPresent());
             EXPECT_FALSE(job.TimesInfo.CreationTime.IsPresent());
             // With no flags on the wire, IsFinished is still present and false.
             EXPECT_FALSE(job.IsFinished.Value());
         },
         0},
        {"state and -1 time", [&](storsvc__JobInfo& w) { w.state = &state; w.creationTime = &minusOne; },
         [](const JobInfo& job) {
             EXPECT_EQ(JobState::Completed, job.State.Value());
             // -1 seconds is read as 0 seconds.
             EXPECT_EQ(0, job.TimesInfo.CreationTime.Value().Seconds());
         },
         0},
        {"time 0 is present", [&](storsvc__JobInfo& w) { w.finalizationTime = &zero; },
         [](const JobInfo& job) { EXPECT_TRUE(job.TimesInfo.FinalizationTime.IsPresent()); }, 0},
        {"empty flag set", [&](storsvc__JobInfo& w) { w.flags = &noFlags; },
         [](const JobInfo& job) { EXPECT_FALSE(job.IsFinished.Value()); }, 0},
        {"finished", [&](storsvc__JobInfo& w) { w.flags = &finished; },
         [](const JobInfo& job) { EXPECT_TRUE(job.IsFinished.Value()); }, 0},
        {"unknown job type", [&](storsvc__JobInfo& w) { w.specification = &badSpecification; },
         [](const JobInfo&) {}, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wire record per case keeps one case's pointers out of the next.
        storsvc__JobInfo wire;
        c.fill(wire);
        JobInfo job;
        // The successful cases expect code 0 when the lambda does not throw.
        EXPECT_EQ(c.failure,
                  testsupport::ErrorCodeAndText<Exception>([&] { job = JobInfoFromSoap(wire); }).first);
        // After a failure, job may be partly assigned, so it is not checked.
        if (c.failure == 0) c.check(job);
    }
}

// These parsers return values just below and just above the valid range, so that the bounds check
// in EnumFromSoap is exercised.
JobState::Enum JobStateMinusOne(const std::string&) { return static_cast<JobState::Enum>(-1); }
JobState::Enum JobStateTwelve(const std::string&) { return static_cast<JobState::Enum>(12); }

// EnumFromSoap takes the last valid enumerator as its upper bound and reports the raw number when
// a parsed value is out of range.
TEST(SoapValueHelperTest, EnumerationsAreCheckedAgainstTheirLastValue) {
    const std::string text = "x";
    struct Case {
        const std::string* field;
        JobState::Enum (*fromString)(const std::string&);
        int32_t code;
        const char* message;
    };
    for (const Case& c : {
             // -1 is below the range and 12 is above Cancelled, and each message quotes the
             // offending number.
             Case{&text, &JobStateMinusOne, 105, "EntityFieldSoapConverter::EnumFromSoap: invalid enum value \"-1\""},
             Case{&text, &JobStateTwelve, 105, "EntityFieldSoapConverter::EnumFromSoap: invalid enum value \"12\""},
             Case{nullptr, &JobState::FromString, 105, "EntityFieldSoapConverter::EnumFromSoap: no value"},
         }) {
        const auto failure = testsupport::ErrorCodeAndText<Exception>(
            [&] { EnumFromSoap(c.field, c.fromString, JobState::Cancelled); });
        EXPECT_EQ(c.code, failure.first);
        EXPECT_EQ(c.message, failure.second);
    }
    const std::string cancelled = "Cancelled";
    // The bound itself is accepted, so the range is inclusive of its last value.
    EXPECT_EQ(JobState::Cancelled, EnumFromSoap(&cancelled, &JobState::FromString, JobState::Cancelled));

    // The sentinel leaves the member absent.
    soap context;
    // The context must be initialised before OptionalIntToSoap can allocate the member in it.
    soap_init(&context);
    int* member = nullptr;
    // The value 0 equals the sentinel given as the last argument, so no member is allocated.
    OptionalIntToSoap(0, &member, &context, 0);
    EXPECT_EQ(nullptr, member);
    // A value of 5 differs from the sentinel, so a member holding 5 is allocated in the context.
    OptionalIntToSoap(5, &member, &context, 0);
    ASSERT_NE(nullptr, member);
    EXPECT_EQ(5, *member);
    // soap_end frees what the context allocated, including member, and soap_done then releases the
    // context itself.
    soap_end(&context);
    soap_done(&context);
}

}  // namespace
