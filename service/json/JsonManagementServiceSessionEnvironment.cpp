/*
 * Fetches environment-wide data that needs no arguments: permissions, the effective environment
 * and user roles. Each call sends null params and is decoded by its own serializer.
 */
#include <utility>

#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/EnvironmentJson.h"
#include "service/serialization/UserJson.h"

// With null params the method name alone says what is asked; ActionPermissionJson::Read builds
// each list element from the reply.
std::unique_ptr<IForwardIterator<ActionPermission>> JsonManagementServiceSession::EnumeratePermissions() {
    return JsonStub::ReadList<ActionPermission>(JsonStub::Call(*this, "EnumeratePermissions", Json::Value()),
                                                &ActionPermissionJson::Read);
}

void JsonManagementServiceSession::GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& environmentInfo) {
    // The caller's record changes only once the whole reply was read, and
    // then holds the server's values alone.
    EffectiveEnvironmentInfo read = JsonStub::ReadRecord<EffectiveEnvironmentInfo>(
        JsonStub::Call(*this, "GetEffectiveEnvironmentInfo", Json::Value()), &EffectiveEnvironmentInfoJson::Read);
    environmentInfo = std::move(read);
}

// Sent like EnumeratePermissions, with only the method name and the record reader changed.
std::unique_ptr<IForwardIterator<UserRoleInfo>> JsonManagementServiceSession::EnumerateUserRoles() {
    return JsonStub::ReadList<UserRoleInfo>(JsonStub::Call(*this, "EnumerateUserRoles", Json::Value()),
                                            &UserRoleInfoJson::Read);
}
