#include "commands/database/migration/MigrationRecordPrinters.h"

namespace {

template <typename T>
void PrintOrUndefined(std::ostream& stream, const OptionalValue<T>& value) {
    if (value.IsPresent()) {
        stream << value.Value();
    } else {
        stream << "Undefined";
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, const AccountInfoWithPlacement& row) {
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
    return stream << "NotificationExpressionValue(RuleId: " << value.RuleId << ", EntityId: " << value.EntityId
                  << ", Value: " << (value.Value ? 1 : 0) << ")";
}
