/*
 * Maps the view delivery calls of the management session onto JSON-RPC. Add, Modify and Execute
 * send the whole record under "viewDeliveryInfo" through ViewDeliveryRecordParams, and the other
 * calls send one integer id through ViewDeliveryParams. Each call goes through JsonStub::Call
 * under its own method name. Replies are read as a new id, a record, a list or a flag.
 */
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/ViewDeliveryJson.h"

namespace {

Json::Value ViewDeliveryParams(const char* key, int32_t id) {
    Json::Value params;
    JsonSerialization::WriteMember(id, key, params);
    return params;
}

// Shared by AddViewDelivery, ModifyViewDelivery and ExecuteViewDelivery, so all three send the
// same shape.
Json::Value ViewDeliveryRecordParams(const ViewDeliveryInfo& viewDeliveryInfo) {
    Json::Value params;
    ViewDeliveryInfoJson::Write(viewDeliveryInfo, params["viewDeliveryInfo"]);
    return params;
}

}  // namespace

int32_t JsonManagementServiceSession::AddViewDelivery(const ViewDeliveryInfo& viewDeliveryInfo) {
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddViewDelivery", ViewDeliveryRecordParams(viewDeliveryInfo)));
}

void JsonManagementServiceSession::ModifyViewDelivery(const ViewDeliveryInfo& viewDeliveryInfo) {
    JsonStub::Call(*this, "ModifyViewDelivery", ViewDeliveryRecordParams(viewDeliveryInfo));
}

void JsonManagementServiceSession::RemoveViewDelivery(int32_t viewDeliveryId) {
    JsonStub::Call(*this, "RemoveViewDelivery", ViewDeliveryParams("viewDeliveryId", viewDeliveryId));
}

ViewDeliveryInfo JsonManagementServiceSession::GetViewDeliveryInfoById(int32_t viewDeliveryId) {
    return JsonStub::ReadRecord<ViewDeliveryInfo>(
        JsonStub::Call(*this, "GetViewDeliveryInfoById", ViewDeliveryParams("viewDeliveryId", viewDeliveryId)),
        &ViewDeliveryInfoJson::Read);
}

std::unique_ptr<IForwardIterator<ViewDeliveryInfo>> JsonManagementServiceSession::EnumerateViewDeliveries(
    int32_t userId) {
    // Deliveries are listed per user, not per partner.
    return JsonStub::ReadList<ViewDeliveryInfo>(
        JsonStub::Call(*this, "EnumerateViewDeliveries", ViewDeliveryParams("userId", userId)),
        &ViewDeliveryInfoJson::Read);
}

void JsonManagementServiceSession::ExecuteViewDelivery(const ViewDeliveryInfo& viewDeliveryInfo) {
    JsonStub::Call(*this, "ExecuteViewDelivery", ViewDeliveryRecordParams(viewDeliveryInfo));
}

bool JsonManagementServiceSession::IsViewDeliveryEnabled(int32_t partnerId) {
    const Json::Value result =
        JsonStub::Call(*this, "IsViewDeliveryEnabled", ViewDeliveryParams("partnerId", partnerId));
    // The service answers null for a partner that has no say: not enabled.
    bool enabled = false;
    JsonSerialization::ReadMemberWith(result, "result", [&](const Json::Value& member) {
        // A null member is skipped and leaves enabled at false; any other value is read into it.
        if (!member.isNull()) JsonSerialization::ReadValue(member, enabled);
    });
    return enabled;
}
