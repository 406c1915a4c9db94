// Feeds arbitrary bytes to the JSON-RPC reply parser and, when a reply
// comes out, to the readers of the storage and user forms. Any failure must
// be one of the program's exceptions or a standard one; nothing may crash,
// read outside its input or leak. What is read must survive a round trip:
// a reply written out and parsed again is written the same, and a form
// read, written and read again is the same record (abort otherwise).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "model/json/JsonMembers.h"
#include "model/json/JsonValues.h"
#include "service/json/JsonRpcWire.h"
#include "service/serialization/StorageJson.h"
#include "service/serialization/StorageNodeJson.h"
#include "service/serialization/UserJson.h"

namespace {

// Reads a list, writes it, reads it again: the two lists must agree.
template <typename Record, typename Read, typename Write>
void ListRoundTrip(const Json::Value& member, Read read, Write write) {
    std::vector<Record> first;
    JsonSerialization::ReadListWith(member, first, read);
    Json::Value written(Json::arrayValue);
    for (const Record& record : first) {
        Json::Value item;
        try {
            write(record, item);
        } catch (const std::exception&) {
            return;  // values the wire cannot carry are refused, never cut
        }
        written.append(item);
    }
    std::vector<Record> second;
    try {
        JsonSerialization::ReadListWith(written, second, read);
    } catch (const std::exception&) {
        std::abort();  // a written form its own reader refuses
    }
    if (!(first == second)) std::abort();
}

// The reply as the program writes JSON (its requests), parsed again, is
// written the same: what the reader took in, the writer puts out whole.
// (Text that is not UTF-8 comes out with replacement characters, the
// first time only, so the texts and not the first values are compared.)
void CheckReplyRoundTrip(const HttpResponse& response, const Json::Value& reply) {
    const std::string written = JsonSerialization::WriteCompactText(reply);
    Json::Value again;
    try {
        again = ParseJsonRpcReply(response, written);
    } catch (const std::exception&) {
        std::abort();  // its own text is refused
    }
    if (JsonSerialization::WriteCompactText(again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    HttpResponse response;
    response.m_statusCode = 200;
    Json::Value reply;
    try {
        reply = ParseJsonRpcReply(response, body);
    } catch (const std::exception&) {
        return 0;
    }
    CheckReplyRoundTrip(response, reply);
    const auto attempt = [&](auto&& read) {
        try {
            JsonSerialization::ReadMemberWith(reply, "result", read);
        } catch (const std::exception&) {
        }
    };
    attempt([](const Json::Value& member) {
        ListRoundTrip<StorageNodeInfo>(member, &StorageNodeInfoJson::Read, &StorageNodeInfoJson::Write);
    });
    attempt([](const Json::Value& member) {
        ListRoundTrip<AccountNodeInfo>(member, &AccountNodeInfoJson::Read, &AccountNodeInfoJson::Write);
    });
    attempt([](const Json::Value& member) {
        UserInfo user;
        UserInfoJson::Read(member, user);
        Json::Value back;
        try {
            UserInfoJson::Write(user, back);
        } catch (const std::exception&) {
            return;
        }
        UserInfo again;
        try {
            UserInfoJson::Read(back, again);
        } catch (const std::exception&) {
            std::abort();
        }
        if (!(again == user)) std::abort();
    });
    attempt([](const Json::Value& member) {
        StorageNodeUpdateInfo info;
        StorageNodeUpdateInfoJson::Read(member, info);
    });
    (void)RedactJsonRpcBody(reply);
    return 0;
}
