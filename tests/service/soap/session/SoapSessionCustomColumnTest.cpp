// The custom-column operations, each once against a canned reply of the
// fake: the request that went out and the record that came back.
#include <gtest/gtest.h>

#include <cstring>

#include "service/soap/SoapCustomColumnConverters.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds no members; every test uses the helpers of SoapSessionFixture, which hand out sessions,
// queue canned replies and record the requests the fake received.
class SoapSessionCustomColumnTest : public SoapSessionFixture {};

// Each CannedReply is queued just before the call that takes it, so every operation reads its own
// reply. The outgoing requests are checked together at the end, against everything Requests()
// recorded.
TEST_F(SoapSessionCustomColumnTest, EachOperationOnce) {
    // The first argument is the retry count, as in the cut-reply fixture's LoggedIn, which passes
    // its retryCount in that place.
    auto session = NewSession(5, 0, PlainUrl());
    const std::string column =
        "<customColumnInfo><id>9</id><partnerId>12</partnerId><valueType>Size</valueType>"
        "<name>Rack</name></customColumnInfo>";

    // The column carries id 9, partner 12, value type Size and name Rack, and the four checks
    // below read each of them back.
    CannedReply("GetCustomColumnInfoById", "<mansvc:GetCustomColumnInfoByIdResponse>" + column +
                                               "</mansvc:GetCustomColumnInfoByIdResponse>");
    const CustomColumnInfo read = session->GetCustomColumnInfoById(9);
    EXPECT_EQ(9, read.Id.Value());
    EXPECT_EQ(12, read.PartnerId.Value());
    // The wire's Size becomes StatisticsFieldType::Size, kept in the record as an int32.
    EXPECT_EQ(static_cast<int32_t>(StatisticsFieldType::Size), read.ValueType.Value());
    EXPECT_TRUE(read.Name.Value() == std::string("Rack"));

    CannedReply("AddCustomColumn",
                "<mansvc:AddCustomColumnResponse><customColumnId>10</customColumnId></mansvc:AddCustomColumnResponse>");
    // A copy of the record just read, with its id cleared. Its add request must therefore carry no
    // id element, and the second expected fragment below checks exactly that.
    CustomColumnInfo added = read;
    added.Id = OptionalValue<int32_t>();
    // The new id comes from the reply's customColumnId, so 10 is returned, not the 9 of the copied
    // record.
    EXPECT_EQ(10, session->AddCustomColumn(added));

    // An empty reply carries nothing back; these calls are judged only by the requests they sent.
    CannedReply("ModifyCustomColumn", "<mansvc:EmptyResponse/>");
    session->ModifyCustomColumn(read);
    CannedReply("RemoveCustomColumn", "<mansvc:EmptyResponse/>");
    session->RemoveCustomColumn(9);

    // The first column has no id and the second has id 9. The iterator must yield both, the first
    // with its id absent rather than skipped.
    CannedReply("EnumerateCustomColumns", "<mansvc:EnumerateCustomColumnsResponse><customColumns><column>"
                                          "<partnerId>12</partnerId></column><column><id>9</id><partnerId>12"
                                          "</partnerId></column></customColumns>"
                                          "</mansvc:EnumerateCustomColumnsResponse>");
    auto columns = session->EnumerateCustomColumns(12);
    CustomColumnInfo item;
    ASSERT_TRUE(columns->Next(item));
    EXPECT_FALSE(item.Id.IsPresent());
    ASSERT_TRUE(columns->Next(item));
    EXPECT_EQ(9, item.Id.Value());
    // After two columns the iterator reports the end by returning false.
    EXPECT_FALSE(columns->Next(item));

    // Id 9 comes twice, first with "a" and then with "b", and id 2 has an empty value.
    CannedReply("GetAccountCustomColumnValuesById",
                "<mansvc:GetAccountCustomColumnValuesByIdResponse><customColumnValues>"
                "<columnValue><customColumnId>9</customColumnId><value>a</value></columnValue>"
                "<columnValue><customColumnId>9</customColumnId><value>b</value></columnValue>"
                "<columnValue><customColumnId>2</customColumnId><value></value></columnValue>"
                "</customColumnValues></mansvc:GetAccountCustomColumnValuesByIdResponse>");
    // The result holds one entry per id, ascending: the later "b" wins for 9, and the empty value
    // for 2 is kept, not dropped.
    EXPECT_EQ((CustomColumnValues{{2, ""}, {9, "b"}}), session->GetAccountCustomColumnValues(7));

    CannedReply("UpdateAccountCustomColumnValuesById", "<mansvc:EmptyResponse/>");
    // The values are given as 9 then 2, but the last expected fragment shows them sent ordered by
    // id, 2 before 9.
    session->UpdateAccountCustomColumnValues(7, {{9, "x"}, {2, "y"}});
    // After these exchanges the session holds the visa string the fixture's fake supplies.
    EXPECT_EQ("12-3-2-0-canned", session->GetCurrentVisa());

    const std::vector<std::string> requests = Requests();
    // Requests go out under the mansvc-17-5-0 prefix. Each fragment must occur in exactly one
    // recorded request.
    for (const char* expected : {
             "<mansvc-17-5-0:GetCustomColumnInfoById><request><customColumnId>9</customColumnId></request>",
             "<customColumnInfo><partnerId>12</partnerId><valueType>Size</valueType><name>Rack</name>",
             "<customColumnInfo><id>9</id><partnerId>12</partnerId>",
             "<mansvc-17-5-0:RemoveCustomColumn><request><customColumnId>9</customColumnId></request>",
             "<mansvc-17-5-0:EnumerateCustomColumns><request><partnerId>12</partnerId></request>",
             "<mansvc-17-5-0:GetAccountCustomColumnValuesById><request><accountId>7</accountId></request>",
             "<columnValue><customColumnId>2</customColumnId><value>y</value></columnValue>"
             "<columnValue><customColumnId>9</customColumnId><value>x</value></columnValue>",
         }) {
        // CountWith counts the requests containing the fragment, so 1 means the operation was sent
        // once and not retried.
        EXPECT_EQ(1u, CountWith(requests, expected)) << expected;
    }
}

// Both directions are checked: from the wire, and to the wire through a gSOAP context.
TEST(SoapCustomColumnConverterTest, ValueTypesOutsideTheDomainAreRefused) {
    soap context;
    soap_init(&context);
    // 1 and 8 are the edges that must pass; 0, 9 and -1 lie just outside and must give 105.
    for (const int type : {0, 9, -1, 1, 8}) {
        SCOPED_TRACE(type);
        mansvc__CustomColumnInfo wire;
        int stored = type;
        mansvc__ColumnFieldType valueType{};
        // The int's bytes are copied into the enum object, so any number, in range or not, reaches
        // the converter as the wire value.
        std::memcpy(&valueType, &stored, sizeof stored);
        wire.valueType = &valueType;
        const bool inRange = type >= 1 && type <= 8;
        EXPECT_EQ(inRange ? 0 : 105,
                  testsupport::ErrorCodeAndText<Exception>([&] { CustomColumnInfoFromSoap(wire); }).first);
        CustomColumnInfo column;
        // For the other direction the number goes into the domain record's value type.
        column.ValueType = static_cast<int32_t>(type);
        EXPECT_EQ(inRange ? 0 : 105, testsupport::ErrorCodeAndText<Exception>([&] {
                                         CustomColumnInfoToSoap(column, &context);
                                     }).first);
    }
    // Usual gSOAP teardown order: managed objects are deleted, then temporary data is freed, then
    // the context is released.
    soap_destroy(&context);
    soap_end(&context);
    soap_done(&context);
}

}  // namespace
