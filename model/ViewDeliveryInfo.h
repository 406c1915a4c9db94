#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "base/Fraction.h"
#include "model/RecordBasics.h"

// A scheduled e-mail delivery of a user's view.
struct ViewDeliveryInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<int32_t> UserId;
    OptionalValue<int32_t> ViewId;
    OptionalValue<bool> Active;
    OptionalValue<std::string> Subject;
    // User identifiers.
    OptionalValue<std::set<int32_t>> Recipients;
    NameText Schedule;
    OptionalValue<bool> SendEmptyReport;
    OptionalValue<bool> IncludeDashboardSummary;
    OptionalValue<UnixTime> CreationTime;
    OptionalValue<UnixTime> LastSendingTime;
    OptionalValue<UnixTime> NextSendingTime;
    // A duration; absent with the value 0/1 by default.
    OptionalValue<Fraction> SendingTimeShift = OptionalValue<Fraction>::Absent(Fraction(0, 1));

    // Copies every member the source specifies (Recipients as a whole).
    void ApplySpecified(const ViewDeliveryInfo& source);

    friend bool operator==(const ViewDeliveryInfo&, const ViewDeliveryInfo&) = default;
};
