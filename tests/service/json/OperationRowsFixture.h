#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "core/util/IForwardIterator.h"
#include "service/json/JsonManagementServiceSession.h"
#include "tests/service/json/OperationRow.h"
#include "tests/service/json/ScriptedHttpRequest.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FakeClock.h"

// The session over a scripted request object: each row's call is answered
// with the row's canned "result" object, and the request it sent is kept.
// Waits between tries go to a fake clock.
class OperationRowsFixture : public testing::Test {
protected:
    using Row = OperationRow;

    OperationRowsFixture()
        : m_session(std::make_unique<JsonRpcClient>("https://mgmt.test/jsonapi",
                                                    std::make_unique<ScriptedHttpRequest>(m_shared), 0),
                    "visa-1", nullptr) {}

    void Answer(const std::string& result) {
        m_shared->script.push_back(ServeJson(R"({"jsonrpc":"2.0","id":1,"visa":"visa-1","result":)" + result + "}"));
    }

    static std::string Compact(const Json::Value& value) {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return Json::writeString(builder, value);
    }

    // The method and compact params of the last request.
    std::pair<std::string, std::string> LastSent() const {
        Json::Value request;
        Json::Reader().parse(m_shared->bodies.back(), request);
        return {request["method"].asString(), Compact(request["params"])};
    }

    void RunRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.method + std::string(" ") + row.result);
            Answer(row.result);
            row.run(m_session);
            EXPECT_EQ(LastSent(), std::make_pair(std::string(row.method), row.ExpectedParams()));
        }
    }

    std::shared_ptr<ScriptedHttpRequest::Shared> m_shared = std::make_shared<ScriptedHttpRequest::Shared>();
    ScopedFakeClock m_clock;
    JsonManagementServiceSession m_session;
};
