/*
 * Converts users, action permissions and roles between the domain records and the service's wire
 * records. Reading goes through one template shared by both wire versions of a user. A
 * compile-time check on the partner member's type picks how the partner is read. Writing sets the
 * partner in each public function and the remaining members in one shared template. Every optional
 * wire member written is allocated in the call's context, so it lives as long as that context and
 * not the domain record.
 */
#include "service/soap/SoapUserConverters.h"

#include <type_traits>

#include "service/soap/SoapWireValueSupport.h"

namespace {

NameText UserNameText(const std::string* wire) {
    NameText value;
    // An absent wire text leaves the value unset, while a present one passes through
    // OptionalNonEmptyString.
    if (wire != nullptr) value = OptionalNonEmptyString(*wire);
    return value;
}

std::string* UserWireNameText(struct soap* context, const NameText& text) {
    // A name that is missing, or present but not specified, leaves the wire member null, so it is
    // left out of the request.
    if (!text.IsPresent() || !text.Value().IsSpecified()) return nullptr;
    return SoapClientContext::NewSoapText(context, text.Value().Get());
}

}  // namespace

namespace {

// The wire versions differ only in whether the partner may be left out.
template <typename Wire>
UserInfo UserInfoFromWire(const Wire& wire) {
    UserInfo user;
    SoapWireReadValue(wire.id, user.Id);
    // The 16.4.1 record holds the partner as a pointer that may be null, while the 15.0.0 record
    // holds a plain value that is always copied.
    if constexpr (std::is_pointer_v<decltype(wire.partnerId)>) {
        SoapWireReadValue(wire.partnerId, user.PartnerId);
    } else {
        user.PartnerId = wire.partnerId;
    }
    user.Name = UserNameText(wire.name);
    user.Password = UserNameText(wire.password);
    SoapWireReadValue(wire.roleId, user.RoleId);
    // A missing flag leaves DoubleCheckStatus unset rather than Disabled.
    if (wire.doubleCheckedEnabled != nullptr) {
        user.DoubleCheckStatus = *wire.doubleCheckedEnabled ? DoubleCheckState::Enabled : DoubleCheckState::Disabled;
    }
    SoapWireReadText(wire.doubleCheckedUserName, user.DoubleCheckedUserGuid);
    SoapWireReadText(wire.emailAddress, user.EmailAddress);
    SoapWireReadText(wire.fullname, user.FullName);
    return user;
}

}  // namespace

UserInfo UserInfoFromSoap(const mansvc_15_0_0__UserInfo& wire) { return UserInfoFromWire(wire); }

UserInfo EnvironmentUserInfoFromSoap(const mansvc_16_4_1__UserInfo& wire) { return UserInfoFromWire(wire); }

namespace {

// Both wire versions carry the same members apart from the partner.
template <typename Wire>
void UserInfoOptionalMembersToSoap(const UserInfo& user, struct soap* context, Wire& wire) {
    wire.id = SoapWireOptional<common__Id>(context, user.Id);
    wire.name = UserWireNameText(context, user.Name);
    wire.password = UserWireNameText(context, user.Password);
    wire.roleId = SoapWireOptional<common__Id>(context, user.RoleId);
    if (user.DoubleCheckStatus.IsPresent() && user.DoubleCheckStatus.Value() != DoubleCheckState::Undefined) {
        // Any state other than Disabled goes out as true, so Enabled sends true and Disabled sends
        // false; Undefined never reaches here.
        const bool enabled = user.DoubleCheckStatus.Value() != DoubleCheckState::Disabled;
        wire.doubleCheckedEnabled = SoapWireNew<bool>(context, enabled);
    }
    wire.doubleCheckedUserName = SoapWireOptionalText(context, user.DoubleCheckedUserGuid);
    wire.emailAddress = SoapWireOptionalText(context, user.EmailAddress);
    wire.fullname = SoapWireOptionalText(context, user.FullName);
}

}  // namespace

mansvc_15_0_0__UserInfo UserInfoToSoap(const UserInfo& user, struct soap* context) {
    // This check runs before anything is allocated in the context.
    if (!user.PartnerId.IsPresent()) {
        ThrowSpecificException105(MessageStream() << "AddUser: the user has no PartnerId.");
    }
    mansvc_15_0_0__UserInfo wire;
    wire.partnerId = user.PartnerId.Value();
    UserInfoOptionalMembersToSoap(user, context, wire);
    return wire;
}

mansvc_16_4_1__UserInfo UserChangeToSoap(const UserInfo& user, struct soap* context) {
    mansvc_16_4_1__UserInfo wire;
    wire.partnerId = SoapWireOptional<common__Id>(context, user.PartnerId);
    UserInfoOptionalMembersToSoap(user, context, wire);
    return wire;
}

ActionPermission ActionPermissionFromSoap(const mansvc__ActionPermission& wire) {
    ActionPermission permission;
    permission.Target = static_cast<int32_t>(SoapWireEnumNumber(wire.entity));
    for (const mansvc__ActionPermissionAccessRight& right : wire.rights.string) {
        const int64_t number = SoapWireEnumNumber(right);
        // The range check keeps the shift inside the four mask bits. For example, rights 0 and 2
        // give 1 | 4 = 5, and a right numbered 7 is skipped.
        if (number >= 0 && number <= 3) permission.Rights |= 1 << number;
    }
    return permission;
}

UserRoleInfo UserRoleFromSoap(const mansvc__UserRoleInfo& wire) {
    UserRoleInfo role;
    role.Id = wire.id;
    role.Name = wire.name;
    return role;
}
