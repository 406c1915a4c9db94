#pragma once

#include <cstdint>
#include <memory>

#include "db/Connection.h"
#include "persistency/interfaces/IRestrainedInfoPersistency.h"

// Restrained-information flags in the tables "RestrainedPartnerInfo" and
// "RestrainedUserInfo", keyed by partner and by user. Updates read the
// record, take the set flags and write it back (two statements). The
// connection is borrowed.
class RestrainedInfoPersistencySql : public IRestrainedInfoPersistency {
public:
    explicit RestrainedInfoPersistencySql(db::Connection& connection);

    int32_t AddUserRestrainedInfo(const UserRestrainedInfo& info) override;
    void UpdateUserRestrainedInfo(const UserRestrainedInfo& info) override;
    void RemoveUserRestrainedInfo(int32_t userId) override;
    UserRestrainedInfo GetUserRestrainedInfo(int32_t userId) override;
    std::unique_ptr<IForwardIterator<UserRestrainedInfo>> EnumerateUserRestrainedInfo() override;
    int32_t AddPartnerRestrainedInfo(const PartnerRestrainedInfo& info) override;
    void UpdatePartnerRestrainedInfo(const PartnerRestrainedInfo& info) override;
    void RemovePartnerRestrainedInfo(int32_t partnerId) override;
    PartnerRestrainedInfo GetPartnerRestrainedInfo(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<PartnerRestrainedInfo>> EnumeratePartnerRestrainedInfo() override;

private:
    db::Connection* m_connection;
};
