#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/RestrainedInfo.h"

// Which pieces of a partner's or a user's data are restrained: at most one
// record per partner and per user. A missing record is
// db::EntityNotFoundException.
class IRestrainedInfoPersistency {
public:
    // Returns the new row's id; a second record for the user is a
    // unique-constraint failure.
    virtual int32_t AddUserRestrainedInfo(const UserRestrainedInfo& info) = 0;
    // Writes the flags that are set into the user's record.
    virtual void UpdateUserRestrainedInfo(const UserRestrainedInfo& info) = 0;
    virtual void RemoveUserRestrainedInfo(int32_t userId) = 0;
    virtual UserRestrainedInfo GetUserRestrainedInfo(int32_t userId) = 0;
    virtual std::unique_ptr<IForwardIterator<UserRestrainedInfo>> EnumerateUserRestrainedInfo() = 0;
    virtual int32_t AddPartnerRestrainedInfo(const PartnerRestrainedInfo& info) = 0;
    virtual void UpdatePartnerRestrainedInfo(const PartnerRestrainedInfo& info) = 0;
    virtual void RemovePartnerRestrainedInfo(int32_t partnerId) = 0;
    virtual PartnerRestrainedInfo GetPartnerRestrainedInfo(int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<PartnerRestrainedInfo>> EnumeratePartnerRestrainedInfo() = 0;
    virtual ~IRestrainedInfoPersistency() = default;
};
