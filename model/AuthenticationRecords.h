#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "model/RecordBasics.h"
#include "model/UserInfo.h"

// How far an authentication in stages has come.
namespace AuthenticationStage {
enum Enum : int32_t { Undefined = 0, Authenticated = 1, InProgress = 2, Denied = 3 };
}  // namespace AuthenticationStage

// Which kind of partner entity a signed-in client shows.
namespace PartnerEntityKind {
enum Enum : int32_t { Undefined = 0, Customer = 1, Group = 2 };
}  // namespace PartnerEntityKind

// The service's answer to an authentication in stages: either the signed-in
// user, or a task to follow while the user confirms on the registered device.
struct AuthenticateResult {
    AuthenticationStage::Enum Result = AuthenticationStage::Undefined;
    OptionalValue<std::string> TaskId;
    OptionalValue<UserInfo> LoggedInUser;

    friend bool operator==(const AuthenticateResult&, const AuthenticateResult&) = default;
};

// What the client tells the service about itself when it signs in.
struct AuthenticationContext {
    OptionalValue<int32_t> PartnerId;
    OptionalValue<std::string> ViewMode;
    OptionalValue<std::set<std::string>> Labels;
    OptionalValue<std::string> Style;
    PartnerEntityKind::Enum VisiblePartnerEntity = PartnerEntityKind::Undefined;
    // The version of the remote-monitoring product the client runs with.
    OptionalValue<std::string> DarvexVersion;

    friend bool operator==(const AuthenticationContext&, const AuthenticationContext&) = default;
};

// The code a user types or scans to register the confirming device.
struct DoubleCheckRegistrationCode {
    bool IsReady = false;
    OptionalValue<std::string> RegistrationCode;
    OptionalValue<std::string> RegistrationQrCode;

    friend bool operator==(const DoubleCheckRegistrationCode&, const DoubleCheckRegistrationCode&) = default;
};

struct DoubleCheckRegistrationStatus {
    int32_t UserId = 0;
    DoubleCheckState::Enum State = DoubleCheckState::Undefined;
    OptionalValue<std::string> DeviceInfo;

    friend bool operator==(const DoubleCheckRegistrationStatus&, const DoubleCheckRegistrationStatus&) = default;
};

// Looks users up by name or e-mail address, within one partner when given.
struct UserFilter {
    std::string NameOrEmail;
    OptionalValue<int32_t> PartnerId;

    friend bool operator==(const UserFilter&, const UserFilter&) = default;
};
