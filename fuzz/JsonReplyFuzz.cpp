// Feeds arbitrary bytes to the JSON-RPC reply parser and, when a reply
// comes out, to the readers of the storage and user forms. Any failure must
// be one of the program's exceptions or a standard one; nothing may crash,
// read outside its input or leak.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "model/json/JsonMembers.h"
#include "service/json/JsonRpcWire.h"
#include "service/serialization/StorageJson.h"
#include "service/serialization/StorageNodeJson.h"
#include "service/serialization/UserJson.h"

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
    const Json::Value& result = reply["result"];
    const auto attempt = [&](auto&& read) {
        try {
            JsonSerialization::ReadMemberWith(result, "result", read);
        } catch (const std::exception&) {
        }
    };
    attempt([](const Json::Value& member) {
        std::vector<StorageNodeInfo> nodes;
        JsonSerialization::ReadListWith(member, nodes, &StorageNodeInfoJson::Read);
    });
    attempt([](const Json::Value& member) {
        std::vector<AccountNodeInfo> nodes;
        JsonSerialization::ReadListWith(member, nodes, &AccountNodeInfoJson::Read);
    });
    attempt([](const Json::Value& member) {
        UserInfo user;
        UserInfoJson::Read(member, user);
        Json::Value back;
        UserInfoJson::Write(user, back);
    });
    attempt([](const Json::Value& member) {
        StorageNodeUpdateInfo info;
        StorageNodeUpdateInfoJson::Read(member, info);
    });
    (void)RedactJsonRpcBody(reply);
    return 0;
}
