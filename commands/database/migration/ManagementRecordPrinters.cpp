/*
 * Gives the management records a text form for the migration's error reports. Settings and
 * profiles are turned into JSON by their schema writers and printed indented. Rules and view
 * deliveries go through FieldForm as named fields, while environments, inactive rules and queue
 * items print as fixed text. Absent optional values print as "Undefined" and are never read.
 */
#include "commands/database/migration/ManagementRecordPrinters.h"

#include <json/value.h>
#include <json/writer.h>

#include "core/util/TimeAndQuoting.h"
#include "model/FieldForm.h"
#include "persistency/schema/AccountProfileDataJson.h"
#include "persistency/schema/RecordNormalization.h"
#include "persistency/schema/ViewSettingsJson.h"

namespace {

template <typename T>
void PrintManagementOptional(std::ostream& stream, const OptionalValue<T>& value) {
    // An absent value is never read through Value(); the word Undefined is printed instead.
    if (value.IsPresent()) {
        stream << value.Value();
    } else {
        stream << "Undefined";
    }
}

// A text that is not specified prints as "Undefined": the report of a failed
// record must not fail in its turn and hide why the record failed.
std::string ManagementSpecifiedOrUndefined(const OptionalNonEmptyString& text) {
    return text.IsSpecified() ? text.Get() : "Undefined";
}

// Indented over several lines; the line end the writer puts after the
// document is left to the line that carries it.
std::ostream& PrintStyledJson(std::ostream& stream, const Json::Value& json) {
    std::string text = Json::StyledWriter().write(json);
    // StyledWriter ends its text with a newline; dropping it leaves the caller's own line end as
    // the only one.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return stream << text;
}

const char* TransportTypeName(NotificationTransportType::Enum type) {
    // Any transport type other than Smtp and AmazonSes prints as Undefined.
    return type == NotificationTransportType::Smtp        ? "Smtp"
           : type == NotificationTransportType::AmazonSes ? "Amazon SES"
                                                          : "Undefined";
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, const UserSettingsInfo& settings) {
    Json::Value json;
    UserSettingsJson::Write(settings, json);
    return PrintStyledJson(stream, json);
}

std::ostream& operator<<(std::ostream& stream, const CurrentUserSettingsInfo& settings) {
    Json::Value json;
    CurrentUserSettingsJson::Write(settings, json);
    return PrintStyledJson(stream, json);
}

std::ostream& operator<<(std::ostream& stream, const StorageNodeEnvironmentInfo& environment) {
    // Intention is printed as its integer value, not as a name.
    stream << "StorageNodeEnvironmentInfo(StorageNodeId: " << environment.StorageNodeId
           << ", StorageNodeVersion: " << environment.StorageNodeVersion
           << ", Intention: " << static_cast<int32_t>(environment.Intention) << ", Timestamp: ";
    if (environment.Timestamp.IsPresent()) {
        WriteTimestamp(stream, environment.Timestamp.Value());
    } else {
        stream << "Undefined";
    }
    return stream << ")";
}

std::ostream& operator<<(std::ostream& stream, const AccountProfileInfo& profile) {
    Json::Value json;
    // The profile is masked before it is written, so the printed JSON never holds its unmasked
    // form.
    AccountProfileJson::Write(MaskAccountProfile(profile), json);
    return PrintStyledJson(stream, json);
}

std::ostream& operator<<(std::ostream& stream, const NotificationRule& rule) {
    // FieldForm writes straight into the stream; the order of the chained calls is the order the
    // fields appear in.
    FieldForm form(stream);
    form.Number("id", rule.Id)
        .Text("name", ManagementSpecifiedOrUndefined(rule.Name))
        .Text("entity", NotificationRuleEntityToString(rule.Entity))
        .Number("partnerId", rule.PartnerId)
        .Text("expression", ManagementSpecifiedOrUndefined(rule.Expression))
        .Text("predicate", NotificationRulePredicateToString(rule.Predicate))
        .Text("schedule", ManagementSpecifiedOrUndefined(rule.Schedule))
        .Text("transportType", TransportTypeName(rule.TransportType))
        .Number("templateId", rule.TemplateId)
        .Text("recipients", ManagementSpecifiedOrUndefined(rule.Recipients))
        .Boolean("enabled", rule.Enabled);
    // Flags appear only when present, as their raw number; rev is always the last field.
    if (rule.Flags.IsPresent()) form.Number("flags", rule.Flags.Value().ToRaw());
    form.Number("rev", rule.Revision);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const NotificationInactiveRule& rule) {
    // Inactive rules print as one braced line of their three ids.
    return stream << "{Id=" << rule.Id << " PartnerId=" << rule.PartnerId << " RuleId=" << rule.RuleId << " }";
}

std::ostream& operator<<(std::ostream& stream, const ViewDeliveryInfo& delivery) {
    FieldForm form(stream);
    form.Number("id", delivery.Id)
        .Number("userId", delivery.UserId)
        .Number("viewId", delivery.ViewId)
        .Boolean("active", delivery.Active)
        .Quoted("subject", delivery.Subject);
    // Recipient ids are joined into one field, e.g. ids 4 and 9 give "4, 9"; without a recipient
    // list the field is left out.
    if (delivery.Recipients.IsPresent()) {
        std::string recipients;
        for (const int32_t id : delivery.Recipients.Value()) {
            if (!recipients.empty()) recipients += ", ";
            recipients += std::to_string(id);
        }
        form.Text("recipients", recipients);
    }
    form.Quoted("schedule", delivery.Schedule)
        .Boolean("sendEmptyReport", delivery.SendEmptyReport)
        .Boolean("includeDashboardSummary", delivery.IncludeDashboardSummary);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const NotificationQueueItem& item) {
    stream << "NotificationQueueItem(Id: " << item.Id << ", RuleId: ";
    PrintManagementOptional(stream, item.RuleId);
    // Only the body's size is printed, not its content.
    return stream << ", EntityId: " << item.EntityId << ", TransportId: " << item.TransportId
                  << ", Timestamp: " << item.Timestamp << ", BodySize: " << item.Body.size()
                  << ", Recipients: " << item.Recipients << ", Sender: " << item.Sender
                  << ", SentTimestamp: " << item.SentTimestamp << ", Priority: " << item.Priority << ")";
}
