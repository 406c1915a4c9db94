#pragma once

#include "model/EnvironmentRecords.h"
#include "model/ManagementSessionRecords.h"
#include "model/UserInfo.h"
#include "soapH.h"

// A listed user: the partner always, the other members when the wire
// carries them. The double-check flag becomes the state Enabled or
// Disabled; the double-check user name is kept as its GUID. An empty name
// or password throws the error of an empty OptionalNonEmptyString.
UserInfo UserInfoFromSoap(const mansvc_15_0_0__UserInfo& wire);
// The newer form, whose partner may be left out (the environment's users).
UserInfo EnvironmentUserInfoFromSoap(const mansvc_16_4_1__UserInfo& wire);

// A user to add, optional members held by the context. The partner is
// required (SpecificException<105> before anything is sent); a double-check
// state other than Undefined goes out as its flag.
mansvc_15_0_0__UserInfo UserInfoToSoap(const UserInfo& user, struct soap* context);

// A user to change: every member present goes out, the partner too.
mansvc_16_4_1__UserInfo UserChangeToSoap(const UserInfo& user, struct soap* context);

// Read 0, Create 1, Write 2 and Delete 3 become the mask bits 1, 2, 4 and
// 8; other rights add nothing. The target is taken as its number.
ActionPermission ActionPermissionFromSoap(const mansvc__ActionPermission& wire);

UserRoleInfo UserRoleFromSoap(const mansvc__UserRoleInfo& wire);
