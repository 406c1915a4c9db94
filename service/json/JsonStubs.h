#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/util/IForwardIterator.h"
#include "model/json/JsonMembers.h"
#include "service/json/IJsonMethodCaller.h"
#include "service/json/VectorForwardIterator.h"

// The shared steps of every operation stub: the traced call, and the
// reading of the reply's "result" object into a record, a list, a new id
// or a plain value.
namespace JsonStub {

// Calls the method inside a "Json"/"ManagementService" trace scope and
// returns the call's result value.
Json::Value Call(IJsonMethodCaller& caller, const std::string& method, const Json::Value& params);

// The record under "result"; a default record when the member is absent.
template <typename T, typename Reader>
T ReadRecord(const Json::Value& result, Reader&& read, const std::string& key = "result") {
    T record{};
    JsonSerialization::ReadMemberWith(result, key, [&](const Json::Value& member) { read(member, record); });
    return record;
}

// The list under "result" (null reads empty). An absent member gives an
// empty enumerator, never a null one; a failure gives none at all.
template <typename T, typename Reader>
std::unique_ptr<IForwardIterator<T>> ReadList(const Json::Value& result, Reader&& read,
                                              const std::string& key = "result") {
    std::vector<T> items;
    JsonSerialization::ReadMemberWith(result, key, [&](const Json::Value& member) {
        JsonSerialization::ReadListWith(member, items, read);
    });
    return std::make_unique<VectorForwardIterator<T>>(std::move(items));
}

// The new id an Add operation must return: a reply without it is
// Exception 211 "Protocol error: Malformed result", not a made-up id.
int32_t ReadNewId(const Json::Value& result);

// A plain value under the key; 0, false or empty when the member is absent.
template <typename T>
T ReadValue(const Json::Value& result, const std::string& key = "result") {
    T value{};
    JsonSerialization::ReadMember(result, key, value);
    return value;
}

}  // namespace JsonStub
