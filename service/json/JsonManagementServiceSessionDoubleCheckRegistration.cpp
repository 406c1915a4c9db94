/*
 * Drives double-check registration for a user over JSON. EnableDoubleCheck starts it and returns a
 * task id, and GetDoubleCheckRegistrationCode and GetDoubleCheckRegistrationStatus then send that
 * task back through TaskIdJson. DisableDoubleCheck takes the user id again rather than a task.
 */
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/UserJson.h"

namespace {

Json::Value DoubleCheckUserParams(int32_t userId) {
    Json::Value params;
    JsonSerialization::WriteMember(userId, "userId", params);
    return params;
}

// The registration task goes back to the service as {"Id": <task>}.
Json::Value DoubleCheckTaskParams(const std::string& task) {
    Json::Value params;
    TaskIdJson::Write(task, params["task"]);
    return params;
}

}  // namespace

std::string JsonManagementServiceSession::EnableDoubleCheck(int32_t userId) {
    return JsonStub::Call(*this, "EnableDoubleCheck", DoubleCheckUserParams(userId))
        .ReadWith([](const Json::Value& result) {
            std::string task;
            JsonSerialization::ReadMemberWith(result, "result",
                                              [&](const Json::Value& member) { TaskIdJson::Read(member, task); });
            return task;
        });
}

// Needs a task returned by EnableDoubleCheck; the status call takes the same task.
DoubleCheckRegistrationCode JsonManagementServiceSession::GetDoubleCheckRegistrationCode(const std::string& task) {
    return JsonStub::ReadRecord<DoubleCheckRegistrationCode>(
        JsonStub::Call(*this, "GetDoubleCheckRegistrationCode", DoubleCheckTaskParams(task)),
        &DoubleCheckRegistrationCodeJson::Read);
}

DoubleCheckRegistrationStatus JsonManagementServiceSession::GetDoubleCheckRegistrationStatus(const std::string& task) {
    return JsonStub::ReadRecord<DoubleCheckRegistrationStatus>(
        JsonStub::Call(*this, "GetDoubleCheckRegistrationStatus", DoubleCheckTaskParams(task)),
        &DoubleCheckRegistrationStatusJson::Read);
}

void JsonManagementServiceSession::DisableDoubleCheck(int32_t userId) {
    JsonStub::Call(*this, "DisableDoubleCheck", DoubleCheckUserParams(userId));
}
