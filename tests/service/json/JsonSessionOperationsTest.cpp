#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/serialization/ProductJson.h"
#include "service/serialization/StatisticsJson.h"
#include "tests/service/json/ScriptedHttpRequest.h"
#include "tests/service/json/rows/SessionOperationRows.h"

namespace {

// The session over a request object in table mode: every call is answered
// with the canned "result" object of the case, and its params are kept.
class JsonSessionOperationsTest : public testing::Test {
protected:
    JsonSessionOperationsTest()
        : m_session(std::make_unique<JsonRpcClient>("https://mgmt.test/jsonapi",
                                                    std::make_unique<ScriptedHttpRequest>(m_shared), 0),
                    "visa-1", nullptr) {}

    void Answer(const std::string& result) {
        m_shared->script.push_back(ServeJson(R"({"jsonrpc":"2.0","id":1,"visa":"visa-1","result":)" + result + "}"));
    }

    // The method and compact params of the last request.
    std::pair<std::string, std::string> LastSent() const {
        Json::Value request;
        Json::Reader().parse(m_shared->bodies.back(), request);
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return {request["method"].asString(), Json::writeString(builder, request["params"])};
    }

    std::shared_ptr<ScriptedHttpRequest::Shared> m_shared = std::make_shared<ScriptedHttpRequest::Shared>();
    JsonManagementServiceSession m_session;
};

TEST_F(JsonSessionOperationsTest, AccountOperationsSendTheirParamsAndReadTheirResults) {
    const std::vector<OperationRow> cases = AccountOperationRows();
    for (const OperationRow& c : cases) {
        SCOPED_TRACE(c.method);
        Answer(c.result);
        c.run(m_session);
        EXPECT_EQ(LastSent(), std::make_pair(std::string(c.method), std::string(c.params)));
    }
}

TEST_F(JsonSessionOperationsTest, ProductOperationsSendTheirParamsAndReadTheirResults) {
    const std::vector<OperationRow> cases = ProductOperationRows();
    ProductInfo product;
    product.Id = 4;
    product.PartnerId = 2;
    for (const OperationRow& c : cases) {
        SCOPED_TRACE(c.method);
        Answer(c.result);
        c.run(m_session);
        EXPECT_EQ(LastSent(), std::make_pair(std::string(c.method), c.ExpectedParams()));
    }
    // An added product without its id is an error, not product 0.
    Answer("{}");
    EXPECT_THROW(m_session.AddProduct(product), Exception);
}

TEST_F(JsonSessionOperationsTest, ContactOperationsSendTheirParamsAndReadTheirResults) {
    const std::vector<OperationRow> cases = ContactOperationRows();
    for (const OperationRow& c : cases) {
        SCOPED_TRACE(c.method);
        Answer(c.result);
        c.run(m_session);
        EXPECT_EQ(LastSent(), std::make_pair(std::string(c.method), std::string(c.params)));
    }
    Answer(R"({"result":[[3]]})");
    EXPECT_THROW(m_session.EnumerateLastContactNotes({3}), SpecificException<105>);
    Answer("{}");
    EXPECT_THROW(m_session.AddContactNote(ContactNoteInfo()), Exception);
}

TEST_F(JsonSessionOperationsTest, PartnerOperationsSendTheirParamsAndReadTheirResults) {
    const std::vector<OperationRow> cases = PartnerOperationRows();
    for (const OperationRow& c : cases) {
        SCOPED_TRACE(c.method);
        Answer(c.result);
        c.run(m_session);
        EXPECT_EQ(LastSent().first, c.method);
        if (!c.params.empty()) {
            EXPECT_EQ(LastSent().second, c.params);
        }
    }
    Answer("{}");
    EXPECT_THROW(m_session.AddPartner(PartnerInfo(), false), Exception);
    EXPECT_NE(LastSent().second.find(R"("createDefaultAccount":false)"), std::string::npos);
}

TEST_F(JsonSessionOperationsTest, PartnerStatisticsOperationsSendTheirParamsAndReadTheirResults) {
    const std::vector<OperationRow> cases = PartnerStatisticsOperationRows();
    for (const OperationRow& c : cases) {
        SCOPED_TRACE(c.method);
        Answer(c.result);
        c.run(m_session);
        EXPECT_EQ(LastSent(), std::make_pair(std::string(c.method), std::string(c.params)));
    }
}

TEST_F(JsonSessionOperationsTest, PartnerSettingAndAccountGroupOperations) {
    const std::vector<OperationRow> cases = PartnerSettingOperationRows();
    for (const OperationRow& c : cases) {
        SCOPED_TRACE(c.method);
        Answer(c.result);
        c.run(m_session);
        EXPECT_EQ(LastSent(), std::make_pair(std::string(c.method), std::string(c.params)));
    }
}

TEST_F(JsonSessionOperationsTest, StatisticsAndReportOperations) {
    const std::vector<OperationRow> cases = StatisticsOperationRows();
    const AccountStatisticsQuery query;
    for (const OperationRow& c : cases) {
        SCOPED_TRACE(c.method);
        Answer(c.result);
        c.run(m_session);
        EXPECT_EQ(LastSent().first, c.method);
        if (c.params.empty()) continue;
        EXPECT_EQ(LastSent().second, c.ExpectedParams());
    }
    EXPECT_NE(LastSent().second.find(R"("timestamp":60)"), std::string::npos);

    // The token look-up fills the statistics only when the caller asks.
    Answer(R"({"result":true,"commonStatisticsEntry":{},"statistics":{"x":1}})");
    CommonStatisticsEntry entry;
    EXPECT_TRUE(m_session.GetCommonStatisticsByToken("t", entry, nullptr));
    EXPECT_EQ(LastSent(), std::make_pair(std::string("GetCommonStatisticsByToken"), std::string(R"({"token":"t"})")));
    Answer("{}");
    m_session.UpdateStatistics("t", "i", CommonStatisticsEntry(), StatisticsValues(), PluginStatisticsEntry(),
                               PluginStatisticsMap(), PluginStatisticsEntry(), PluginStatisticsMap());
    EXPECT_EQ(LastSent().first, "UpdateStatistics");
    EXPECT_NE(LastSent().second.find(R"("restorePluginStatisticsMap":null)"), std::string::npos);
    EXPECT_NE(LastSent().second.find(R"("installationId":"i")"), std::string::npos);

    Answer(R"({"result":{"Version":"25.1.0"}})");
    EXPECT_EQ(m_session.GetServerInfo(), "25.1.0");
    EXPECT_EQ(LastSent(), std::make_pair(std::string("GetServerInfo"), std::string("null")));
    Answer("{}");
    EXPECT_EQ(m_session.GetServerInfo(), "");

    // A failed list leaves the caller's totals as they were.
    Settings totals;
    totals.GetMutableEntry("kept").Set("1");
    Answer(R"({"result":{},"totalStatistics":[{"I14":"5"}]})");
    EXPECT_THROW(m_session.EnumerateAccountStatistics(query, totals), SpecificException<105>);
    EXPECT_EQ(totals.GetEntry("kept").Get(), "1");
}

TEST_F(JsonSessionOperationsTest, UserOperations) {
    const std::vector<OperationRow> cases = UserOperationRows();
    for (const OperationRow& c : cases) {
        SCOPED_TRACE(c.method);
        Answer(c.result);
        c.run(m_session);
        EXPECT_EQ(LastSent(), std::make_pair(std::string(c.method), std::string(c.params)));
    }
    Answer("{}");
    EXPECT_THROW(m_session.AddUser(UserInfo()), Exception);
    EXPECT_EQ(LastSent().first, "AddUser");
}

// Each way a reply can be read, once per kind of result.
TEST_F(JsonSessionOperationsTest, RepliesWithoutOrWithAWrongResult) {
    // Absent "result": 0, empty text, an empty list; a new record is an error.
    Answer("{}");
    EXPECT_EQ(m_session.GetAccountId("n", "p"), 0);
    Answer("{}");
    EXPECT_EQ(m_session.GetRemoteClientConnectionLocator(1), "");
    Answer("{}");
    auto none = m_session.EnumerateAccounts(1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(CountOperationItems(*none), 0u);
    Answer("{}");
    try {
        m_session.AddAccount(AccountInfo(), nullptr, nullptr);
        ADD_FAILURE() << "an account that was not reported added";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 211);
    }
    // A null list is empty; a list of the wrong type fails naming its key.
    Answer(R"({"result":null})");
    EXPECT_EQ(CountOperationItems(*m_session.EnumerateAccounts(1)), 0u);
    Answer(R"({"result":{}})");
    try {
        m_session.EnumerateAccounts(1);
        ADD_FAILURE() << "an object is no list";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 105);
        EXPECT_STREQ(failure.what(), "JsonRpc: Key \"result\" was not parsed: JsonRpc: Array value is expected.");
    }
    Answer(R"({"result":"seven"})");
    EXPECT_THROW(m_session.GetAccountId("n", "p"), SpecificException<105>);
    // A home node the caller did not ask for is not read; one it asked for
    // and the server did not send stays as it was.
    StorageNodeInfo home;
    home.Id = 3;
    Answer(R"({"result":{"Id":2}})");
    m_session.GetAccountInfo("n", "p", &home);
    EXPECT_EQ(home.Id.Value(), 3);
}

}  // namespace
