#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/NotificationRule.h"

// Notification templates: each record is one partner's text of a template.
class INotificationTemplatePersistency {
public:
    // Stores the template (its Id is ignored) and returns the new Id.
    virtual int32_t AddNotificationTemplate(const NotificationTemplate& notificationTemplate) = 0;
    // The template's Id names the record.
    virtual void ModifyNotificationTemplate(const NotificationTemplate& notificationTemplate) = 0;
    virtual void RemoveNotificationTemplate(int32_t id) = 0;
    virtual NotificationTemplate GetNotificationTemplate(int32_t id) = 0;
    // False (result untouched) when the partner has no such template.
    virtual bool GetPartnerNotificationTemplate(int32_t templateId, int32_t partnerId,
                                                NotificationTemplate& result) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationTemplate>> EnumerateNotificationTemplates(
        int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationTemplate>> EnumerateAllNotificationTemplates() = 0;
    virtual ~INotificationTemplatePersistency() = default;
};
