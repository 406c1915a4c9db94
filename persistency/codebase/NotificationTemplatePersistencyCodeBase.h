#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/INotificationTemplatePersistency.h"

// Notification templates in the table "notification_template": a
// template's first record carries its own Id as TemplateId, a partner's own
// version is a further record with the same TemplateId. Only Open takes the
// environment's mutex; the caller keeps the object on one thread.
class NotificationTemplatePersistencyCodeBase : public INotificationTemplatePersistency,
                                                public ICodeBaseTableOpener {
public:
    explicit NotificationTemplatePersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~NotificationTemplatePersistencyCodeBase() override;
    NotificationTemplatePersistencyCodeBase(const NotificationTemplatePersistencyCodeBase&) = delete;
    NotificationTemplatePersistencyCodeBase& operator=(const NotificationTemplatePersistencyCodeBase&) = delete;

    // Converts a file of the older structure; the argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddNotificationTemplate(const NotificationTemplate& notificationTemplate) override;
    // Another partner than the stored one adds that partner's own version.
    void ModifyNotificationTemplate(const NotificationTemplate& notificationTemplate) override;
    void RemoveNotificationTemplate(int32_t id) override;
    NotificationTemplate GetNotificationTemplate(int32_t id) override;
    bool GetPartnerNotificationTemplate(int32_t templateId, int32_t partnerId, NotificationTemplate& result) override;
    std::unique_ptr<IForwardIterator<NotificationTemplate>> EnumerateNotificationTemplates(int32_t partnerId) override;
    // Grouped by partner.
    std::unique_ptr<IForwardIterator<NotificationTemplate>> EnumerateAllNotificationTemplates() override;

private:
    // Every operation but Add converts an older file itself.
    void EnsureConverted();
    void SeekTemplate(int32_t id);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
