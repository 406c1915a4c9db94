#pragma once

#include <cstdint>
#include <string>

#include "model/RecordBasics.h"

// Positions of a contact person's type set; 0 is the undefined value.
namespace ContactPersonTypes {
enum Enum : int32_t {
    Undefined = 0,
    AuthorizedSigner = 1,
    Administrative = 2,
    Technical = 3,
    Sales = 4,
    Count = 5,
};
}  // namespace ContactPersonTypes

using ContactPersonTypeSet = EnumBitSet<ContactPersonTypes::Enum, ContactPersonTypes::Count>;

struct ContactPersonInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<int32_t> PartnerId;
    OptionalValue<ContactPersonTypeSet> Types;
    OptionalValue<std::string> Title;
    OptionalValue<std::string> FirstName;
    OptionalValue<std::string> LastName;
    OptionalValue<std::string> Position;
    OptionalValue<std::string> EmailAddress;
    OptionalValue<std::string> PhoneNumber;

    friend bool operator==(const ContactPersonInfo&, const ContactPersonInfo&) = default;
};

struct AccountGroupInfo {
    OptionalValue<int32_t> Id;
    NameText Name;
    OptionalValue<int32_t> PartnerId;

    friend bool operator==(const AccountGroupInfo&, const AccountGroupInfo&) = default;
};

// The key by which a user is looked up: a name or an e-mail address.
struct UserLookupKey {
    std::string NameOrEmail;
    OptionalValue<int32_t> PartnerId;

    friend bool operator==(const UserLookupKey&, const UserLookupKey&) = default;
};
