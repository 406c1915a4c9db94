#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "core/util/IForwardIterator.h"
#include "model/json/JsonMembers.h"
#include "service/json/IJsonMethodCaller.h"
#include "service/json/JsonRpcClient.h"
#include "service/json/VectorForwardIterator.h"

// The shared steps of every operation stub: the traced call, and the
// reading of the reply's "result" object into a record, a list, a new id
// or a plain value.
namespace JsonStub {

// A call's result value with the method it answers. The call went through,
// so a changing call's reply that cannot be read (no new id, a record its
// reader refuses) follows a change the service may have made: reading it
// through the reply says so, naming the call.
class Reply {
public:
    Reply(std::string method, Json::Value value) : m_method(std::move(method)), m_value(std::move(value)) {}
    const Json::Value& Value() const { return m_value; }
    operator const Json::Value&() const { return m_value; }

    // Runs `read` on the value. For a changing method an Exception from it
    // becomes Exception with its code and the text
    // ChangeMayHaveBeenMadeText(JsonRpcCallScope(method), its text); a
    // read's failure stays as it is.
    template <typename Read>
    auto ReadWith(Read&& read) const -> decltype(read(std::declval<const Json::Value&>())) {
        try {
            return read(m_value);
        } catch (const Exception& failure) {
            if (IsRepeatableJsonRpcMethod(m_method)) throw;
            ThrowChangeMayHaveBeenMade(failure);
        }
    }

private:
    [[noreturn]] void ThrowChangeMayHaveBeenMade(const Exception& failure) const;

    std::string m_method;
    Json::Value m_value;
};

// Calls the method inside a "Json"/"ManagementService" trace scope and
// returns the call's result value.
Reply Call(IJsonMethodCaller& caller, const std::string& method, const Json::Value& params);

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

// The same, read from a call's reply (Reply::ReadWith).
template <typename T, typename Reader>
T ReadRecord(const Reply& reply, Reader&& read, const std::string& key = "result") {
    return reply.ReadWith([&](const Json::Value& result) { return ReadRecord<T>(result, read, key); });
}

template <typename T, typename Reader>
std::unique_ptr<IForwardIterator<T>> ReadList(const Reply& reply, Reader&& read, const std::string& key = "result") {
    return reply.ReadWith([&](const Json::Value& result) { return ReadList<T>(result, read, key); });
}

inline int32_t ReadNewId(const Reply& reply) {
    return reply.ReadWith([](const Json::Value& result) { return ReadNewId(result); });
}

template <typename T>
T ReadValue(const Reply& reply, const std::string& key = "result") {
    return reply.ReadWith([&](const Json::Value& result) { return ReadValue<T>(result, key); });
}

}  // namespace JsonStub
