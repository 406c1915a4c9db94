#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/AccountProfileInfo.h"

// Named sets of backup settings that partners give their accounts. A missing
// profile is reported by DatabaseEntityNotFoundException.
class IAccountProfilePersistency {
public:
    using ProfileIterator = std::unique_ptr<IForwardIterator<AccountProfileInfo>>;

    // The record's own Id is ignored; returns the new profile's id.
    virtual int32_t AddAccountProfile(const AccountProfileInfo& profile) = 0;
    // The record's Id names the profile; the members it specifies are written.
    virtual void UpdateAccountProfile(const AccountProfileInfo& profile) = 0;
    virtual void RemoveAccountProfile(int32_t id) = 0;
    virtual AccountProfileInfo GetAccountProfile(int32_t id) = 0;
    virtual ProfileIterator EnumeratePartnerAccountProfiles(int32_t partnerId) = 0;
    virtual ProfileIterator EnumerateAccountProfiles() = 0;
    virtual ~IAccountProfilePersistency() = default;

    // Names the SQL side uses for the same operations.
    void ModifyAccountProfile(const AccountProfileInfo& profile) { UpdateAccountProfile(profile); }
    ProfileIterator EnumerateAccountProfilesByPartnerId(int32_t partnerId) {
        return EnumeratePartnerAccountProfiles(partnerId);
    }
};
