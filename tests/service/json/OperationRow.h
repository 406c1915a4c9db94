#pragma once

#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

#include "core/util/IForwardIterator.h"
#include "service/json/JsonManagementServiceSession.h"

// One operation driven through the session: the method it must call, the
// whole "result" member of the reply it gets, the call with its checks on
// what was read back, and the params it must send (compact, keys sorted;
// empty when only the method is checked; "RECORD" stands for `record`).
// The same rows run over a scripted request object and over HTTP and TLS
// against the fake service, so a row added to a table runs both ways.
struct OperationRow {
    const char* method;
    const char* result;
    std::function<void(JsonManagementServiceSession&)> run;
    std::string params;
    std::string record = std::string();

    std::string ExpectedParams() const {
        std::string expected = params;
        if (const size_t at = expected.find("RECORD"); at != std::string::npos) expected.replace(at, 6, record);
        return expected;
    }
};

// Every record an enumerator hands out, in order.
template <typename T>
std::vector<T> DrainOperationRows(IForwardIterator<T>& items) {
    std::vector<T> all;
    for (T item; items.Next(item);) all.push_back(item);
    return all;
}

// A JSON value as compact text with sorted keys, the form of a row's params.
inline std::string OperationRowText(const Json::Value& json) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, json);
}
