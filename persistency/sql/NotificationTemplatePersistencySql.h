#pragma once

#include <cstdint>

#include "db/Connection.h"
#include "persistency/interfaces/INotificationTemplatePersistency.h"

// The notification templates in the table "NotificationTemplate". A family
// (TemplateId) starts with the row whose TemplateId is its own Id; a
// partner has at most one row a family. The connection is borrowed.
class NotificationTemplatePersistencySql : public INotificationTemplatePersistency {
public:
    explicit NotificationTemplatePersistencySql(db::Connection& connection);

    // A record with TemplateId 0 starts a family: its row gets its own Id as
    // TemplateId. Insert and family update are one transaction (the
    // caller's when it holds one), so no row is left without a family.
    int32_t AddNotificationTemplate(const NotificationTemplate& notificationTemplate) override;
    // Changes name and body of the partner's own row; for another partner
    // adds that partner's row of the family. A changed family is
    // db::TriggerException.
    void ModifyNotificationTemplate(const NotificationTemplate& notificationTemplate) override;
    void RemoveNotificationTemplate(int32_t id) override;
    NotificationTemplate GetNotificationTemplate(int32_t id) override;
    bool GetPartnerNotificationTemplate(int32_t templateId, int32_t partnerId,
                                        NotificationTemplate& result) override;
    std::unique_ptr<IForwardIterator<NotificationTemplate>> EnumerateNotificationTemplates(
        int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<NotificationTemplate>> EnumerateAllNotificationTemplates() override;

    // Stores all five columns as given; no family is started.
    void InsertWithId(const NotificationTemplate& notificationTemplate);

private:
    db::Connection* m_connection;
};
