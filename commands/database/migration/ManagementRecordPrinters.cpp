#include "commands/database/migration/ManagementRecordPrinters.h"

namespace {

template <typename T>
void PrintManagementOptional(std::ostream& stream, const OptionalValue<T>& value) {
    if (value.IsPresent()) {
        stream << value.Value();
    } else {
        stream << "Undefined";
    }
}

std::string ManagementNameOrUndefined(const NameText& name) {
    return name.IsPresent() && name.Value().IsSpecified() ? "\"" + name.Value().Get() + "\"" : "Undefined";
}

std::string ManagementTextOrUndefined(const OptionalNonEmptyString& text) {
    return text.IsSpecified() ? "\"" + text.Get() + "\"" : "Undefined";
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, const UserSettingsInfo& settings) {
    stream << "UserSettingsInfo(Id: ";
    PrintManagementOptional(stream, settings.Id);
    stream << ", UserId: ";
    PrintManagementOptional(stream, settings.UserId);
    return stream << ", Name: " << ManagementNameOrUndefined(settings.Name) << ")";
}

std::ostream& operator<<(std::ostream& stream, const CurrentUserSettingsInfo& settings) {
    return stream << "{\"UserId\":" << settings.UserId << ",\"UserSettingsId\":" << settings.UserSettingsId << "}";
}

std::ostream& operator<<(std::ostream& stream, const StorageNodeEnvironmentInfo& environment) {
    stream << "StorageNodeEnvironmentInfo(StorageNodeId: " << environment.StorageNodeId
           << ", StorageNodeVersion: " << environment.StorageNodeVersion
           << ", Intention: " << static_cast<int32_t>(environment.Intention) << ", Timestamp: ";
    if (environment.Timestamp.IsPresent()) {
        stream << environment.Timestamp.Value().Seconds();
    } else {
        stream << "Undefined";
    }
    return stream << ")";
}

std::ostream& operator<<(std::ostream& stream, const AccountProfileInfo& profile) {
    stream << "AccountProfile(Id: ";
    PrintManagementOptional(stream, profile.Id);
    stream << ", PartnerId: ";
    PrintManagementOptional(stream, profile.PartnerId);
    return stream << ", Name: " << ManagementNameOrUndefined(profile.Name) << ")";
}

std::ostream& operator<<(std::ostream& stream, const NotificationRule& rule) {
    return stream << "{ id=" << rule.Id << " name=" << ManagementTextOrUndefined(rule.Name)
                  << " entity=" << NotificationRuleEntityToString(rule.Entity) << " partnerId=" << rule.PartnerId
                  << " templateId=" << rule.TemplateId << " enabled=" << (rule.Enabled ? "true" : "false") << " }";
}

std::ostream& operator<<(std::ostream& stream, const NotificationInactiveRule& rule) {
    return stream << "{Id=" << rule.Id << " PartnerId=" << rule.PartnerId << " RuleId=" << rule.RuleId << " }";
}

std::ostream& operator<<(std::ostream& stream, const ViewDeliveryInfo& delivery) {
    stream << "ViewDeliveryInfo(Id: ";
    PrintManagementOptional(stream, delivery.Id);
    stream << ", UserId: ";
    PrintManagementOptional(stream, delivery.UserId);
    stream << ", ViewId: ";
    PrintManagementOptional(stream, delivery.ViewId);
    return stream << ")";
}

std::ostream& operator<<(std::ostream& stream, const NotificationQueueItem& item) {
    stream << "NotificationQueueItem(Id: " << item.Id << ", RuleId: ";
    PrintManagementOptional(stream, item.RuleId);
    return stream << ", EntityId: " << item.EntityId << ", TransportId: " << item.TransportId
                  << ", Timestamp: " << item.Timestamp << ", BodySize: " << item.Body.size()
                  << ", Recipients: " << item.Recipients << ", Sender: " << item.Sender
                  << ", SentTimestamp: " << item.SentTimestamp << ", Priority: " << item.Priority << ")";
}
