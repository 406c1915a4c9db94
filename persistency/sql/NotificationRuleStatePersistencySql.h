#pragma once

#include <cstdint>

#include "db/Connection.h"
#include "persistency/interfaces/INotificationRuleStatePersistency.h"

// Each rule's revision in the table "NotificationRuleState" of the
// notification database, one row per rule. The connection is borrowed.
class NotificationRuleStatePersistencySql : public INotificationRuleStatePersistency {
public:
    explicit NotificationRuleStatePersistencySql(db::Connection& connection);

    void SetRuleRevision(int32_t ruleId, int32_t revision) override;
    int32_t GetRuleRevision(int32_t ruleId) override;

private:
    db::Connection* m_connection;
};
