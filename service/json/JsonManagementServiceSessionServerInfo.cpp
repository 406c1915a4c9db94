/*
 * Sends GetServerInfo with null params and returns only the Version string from the reply's
 * "result" object, leaving the rest of that object unread.
 */
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"

std::string JsonManagementServiceSession::GetServerInfo() {
    const Json::Value result = JsonStub::Call(*this, "GetServerInfo", Json::Value());
    // The server's version; empty when it told none.
    std::string version;
    JsonSerialization::ReadMemberWith(result, "result", [&](const Json::Value& info) {
        JsonSerialization::ReadStringMember(info, "Version", version);
    });
    return version;
}
