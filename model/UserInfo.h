#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "model/RecordBasics.h"

// State of a user's second log-in check.
namespace DoubleCheckState {
enum Enum : int32_t { Undefined = -1, Disabled = 0, Enabled = 1, WaitingDevice = 2 };
}  // namespace DoubleCheckState

// Positions of a user's flag set; position 0 is the undefined value and never set.
namespace UserFlags {
enum Enum : int32_t {
    Undefined = 0,
    TeamViewer = 1,
    AuthorizedSigner = 2,
    Administrative = 3,
    Technical = 4,
    Sales = 5,
    Billing = 6,
    SecurityOfficer = 7,
    NonInteractive = 8,
    Count = 9,
};
}  // namespace UserFlags

using UserFlagSet = EnumBitSet<UserFlags::Enum, UserFlags::Count>;

// A user of the management service.
struct UserInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<int32_t> PartnerId;
    NameText Name;
    NameText Password;
    OptionalValue<int32_t> RoleId;
    OptionalValue<int32_t> ContactPersonId;
    OptionalValue<DoubleCheckState::Enum> DoubleCheckStatus;
    OptionalValue<std::string> DoubleCheckedUserGuid;
    OptionalValue<std::string> DoubleCheckDeviceInfo;
    OptionalValue<std::string> EmailAddress;
    OptionalValue<UserFlagSet> Flags;
    OptionalValue<UnixTime> FirstLoginTime;
    OptionalValue<UnixTime> LastLoginTime;
    OptionalValue<std::string> FirstName;
    OptionalValue<std::string> FullName;
    OptionalValue<std::string> Title;
    OptionalValue<std::string> PhoneNumber;

    // Copies every member the source specifies; the others stay as they are.
    void ApplySpecified(const UserInfo& source);

    friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

// The field form; the password shows as a run of '*' as long as it is.
std::ostream& operator<<(std::ostream& stream, const UserInfo& user);
