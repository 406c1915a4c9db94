/*
 * Gives each migrated record type a one-line text for the error reports. The helpers print
 * "Undefined" for a value that is absent or not specified, so printing a failed record cannot
 * itself fail. Bulky or secret fields are reduced to a size or a run of stars.
 */
#include "commands/database/migration/MigrationRecordPrinters.h"

#include <ctime>

#include "model/ProductFeatures.h"

namespace {

template <typename T>
void PrintOrUndefined(std::ostream& stream, const OptionalValue<T>& value) {
    if (value.IsPresent()) {
        stream << value.Value();
    } else {
        stream << "Undefined";
    }
}

// A text that is not specified prints as "Undefined": the report of a
// failed record must not fail in its turn.
std::string SpecifiedOrUndefined(const OptionalNonEmptyString& text) {
    return text.IsSpecified() ? text.Get() : "Undefined";
}

// The calendar time of the second count, without a time-zone shift.
std::string CalendarTime(int64_t seconds) {
    // gmtime_r converts without the local time-zone shift; it is the POSIX reentrant form. A
    // four-digit year gives 19 characters, which fits the buffer.
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, const AccountInfoWithPlacement& row) {
    // Only the account is printed, under the label "AccountAggregateInfo"; the placement is left
    // out.
    return stream << "AccountAggregateInfo(Account: " << row.Account << ")";
}

std::ostream& operator<<(std::ostream& stream, const AccountLabelInfo& label) {
    return stream << "AccountLabelInfo(Id: " << label.Id << ", Label: " << label.Label << ")";
}

std::ostream& operator<<(std::ostream& stream, const AccountLabelToAccountInfo& link) {
    return stream << "AccountLabelToAccountInfo(Id: " << link.Id << ", LabelId: " << link.LabelId
                  << ", AccountId: " << link.AccountId << ")";
}

std::ostream& operator<<(std::ostream& stream, const JobInfo& job) {
    stream << "JobInfo(Id: ";
    PrintOrUndefined(stream, job.Id);
    return stream << ")";
}

std::ostream& operator<<(std::ostream& stream, const LocationInfo& location) {
    stream << "{ ";
    // Only present fields are printed, each followed by a space, so a location with none of them
    // prints "{ }".
    if (location.Id.IsPresent()) stream << "id=" << location.Id.Value() << " ";
    if (location.Name.IsPresent()) stream << "name=\"" << location.Name.Value().Get() << "\" ";
    if (location.Flags.IsPresent()) stream << "flags=" << location.Flags.Value().ToRaw() << " ";
    return stream << "}";
}

std::ostream& operator<<(std::ostream& stream, const LocationDistanceInfo& distance) {
    stream << "LocationDistance(Id: ";
    PrintOrUndefined(stream, distance.Id);
    return stream << ", Start: " << distance.Start << ", Finish: " << distance.Finish
                  << ", Distance: " << distance.Distance << ")";
}

std::ostream& operator<<(std::ostream& stream, const NotificationExpressionValue& value) {
    // The flag prints as 1 or 0, not as text.
    return stream << "NotificationExpressionValue(RuleId: " << value.RuleId << ", EntityId: " << value.EntityId
                  << ", Value: " << (value.Value ? 1 : 0) << ")";
}

std::ostream& operator<<(std::ostream& stream, const NotificationTemplate& notificationTemplate) {
    // A 1200-byte body prints as body="... 1200 bytes ...", and a body that is not specified as 0
    // bytes.
    const size_t bodyBytes = notificationTemplate.Body.IsSpecified() ? notificationTemplate.Body.Get().size() : 0;
    return stream << "{ id=" << notificationTemplate.Id << " templateId=" << notificationTemplate.TemplateId
                  << " name=" << SpecifiedOrUndefined(notificationTemplate.Name)
                  << " partnerId=" << notificationTemplate.PartnerId << " body=\"... " << bodyBytes << " bytes ...\" }";
}

std::ostream& operator<<(std::ostream& stream, const NotificationTransport& transport) {
    // Only codes 1 and 2 have names. The parameters become one star per character, so their length
    // shows but their content does not.
    const char* type = transport.Type == 1 ? "Smtp" : transport.Type == 2 ? "Amazon SES" : "Undefined";
    return stream << "{ id=" << transport.Id << " partnerId=" << transport.PartnerId << " type=" << type
                  << " parameters=" << std::string(transport.Parameters.size(), '*') << " }";
}

std::ostream& operator<<(std::ostream& stream, const ProductInfo& product) {
    stream << "{ id=";
    PrintOrUndefined(stream, product.Id);
    stream << " name=" << SpecifiedOrUndefined(product.Name) << " partnerId=" << product.PartnerId << " features={ ";
    // Features print in the container's iteration order, each value quoted.
    for (const auto& [feature, value] : product.Features) {
        stream << ProductFeatureToString(feature) << "=\"" << value << "\" ";
    }
    return stream << "} }";
}

std::ostream& operator<<(std::ostream& stream, const AuditActionInfo& action) {
    // The timestamp prints as calendar time without a zone shift, so 0 seconds prints as
    // "1970-01-01 00:00:00".
    return stream << "ServiceAuditActionInfo(Timestamp: " << CalendarTime(action.Timestamp.Seconds())
                  << ", PartnerId: " << action.PartnerId << ", UserId: " << action.UserId << ")";
}

std::ostream& operator<<(std::ostream& stream, const NotificationRuleRevision& revision) {
    return stream << "NotificationRuleRevision(RuleId: " << revision.RuleId << ", Revision: " << revision.Revision
                  << ")";
}
