#pragma once

#include <cstdint>

#include "model/AccountKeyRecords.h"

// One automatic-deployment key per account.
class IAutoDeploymentHistoryPersistency {
public:
    // A second record for the same account is a unique-constraint failure.
    virtual void AddAutoDeploymentHistory(const AutoDeploymentHistoryInfo& info) = 0;
    // Throws DatabaseEntityNotFoundException when the account has none.
    virtual AutoDeploymentHistoryInfo GetAutoDeploymentHistoryByAccountId(int32_t accountId) = 0;
    virtual ~IAutoDeploymentHistoryPersistency() = default;

    AutoDeploymentHistoryInfo GetAutoDeploymentHistory(int32_t accountId) {
        return GetAutoDeploymentHistoryByAccountId(accountId);
    }
};
