/*
 * Converts a view delivery record to and from a JSON object through the shared member helpers of
 * JsonSerialization, one key per field. Two fields get their own handling: recipients are read
 * through ReadDeliveryRecipients into a set of ids and written as an array built in place, and the
 * sending time shift is read through ReadDeliveryTimeShift and written through WriteFractionAsInt.
 * Read takes the shift last, after every other member.
 */
#include "service/serialization/ViewDeliveryJson.h"

#include "core/logging/AssertionHook.h"
#include "model/json/JsonMembers.h"

using namespace JsonSerialization;

namespace {

// A present key replaces the ids; ids of an earlier read do not survive.
void ReadDeliveryRecipients(const Json::Value& json, std::set<int32_t>& recipients) {
    // The array check comes before the clear, so the old ids are dropped only after the value has
    // passed the check.
    RequireArray(json);
    recipients.clear();
    for (const Json::Value& element : json) {
        int32_t id = 0;
        // Each element is read into a fresh zero, and the set keeps each id once: [7, 3, 7] reads
        // as {3, 7}.
        ReadInt(element, id);
        recipients.insert(id);
    }
}

// The span has no default value of its own, so an absent key resets it to 0/1.
void ReadDeliveryTimeShift(const Json::Value& json, OptionalValue<Fraction>& shift) {
    RequireObject(json, "SendingTimeShift");
    if (FindMember(json, "SendingTimeShift") == nullptr) {
        if (shift.IsPresent()) QUINDLE_ASSERT_TEXT("!native.IsSpecified()");
        shift = OptionalValue<Fraction>::Absent(Fraction(0, 1));
        return;
    }
    // Assigning the held span to the field marks it present and keeps the earlier value until
    // ReadFractionFromInt writes into Value().
    shift = shift.Value();
    ReadMemberWith(json, "SendingTimeShift",
                   [&](const Json::Value& member) { ReadFractionFromInt(member, shift.Value()); });
}

}  // namespace

namespace ViewDeliveryInfoJson {

void Read(const Json::Value& json, ViewDeliveryInfo& delivery) {
    ReadOptionalMember(json, "Id", delivery.Id);
    ReadOptionalMember(json, "UserId", delivery.UserId);
    ReadOptionalMember(json, "ViewId", delivery.ViewId);
    ReadOptionalMember(json, "Active", delivery.Active);
    ReadOptionalMember(json, "Subject", delivery.Subject);
    ReadOptionalMemberWith(json, "Recipients", delivery.Recipients, ReadDeliveryRecipients);
    ReadMember(json, "Schedule", delivery.Schedule);
    ReadOptionalMember(json, "SendEmptyReport", delivery.SendEmptyReport);
    ReadOptionalMember(json, "IncludeDashboardSummary", delivery.IncludeDashboardSummary);
    ReadOptionalMember(json, "CreationTime", delivery.CreationTime);
    ReadOptionalMember(json, "LastSendingTime", delivery.LastSendingTime);
    ReadOptionalMember(json, "NextSendingTime", delivery.NextSendingTime);
    // Called with the whole object rather than through ReadOptionalMember, because its helper
    // handles the absent key itself.
    ReadDeliveryTimeShift(json, delivery.SendingTimeShift);
}

void Write(const ViewDeliveryInfo& delivery, Json::Value& json) {
    WriteOptionalMember(delivery.Id, "Id", json);
    WriteOptionalMember(delivery.UserId, "UserId", json);
    WriteOptionalMember(delivery.ViewId, "ViewId", json);
    WriteOptionalMember(delivery.Active, "Active", json);
    WriteOptionalMember(delivery.Subject, "Subject", json);
    if (delivery.Recipients.IsPresent()) {
        Json::Value& recipients = json["Recipients"];
        // The reset drops whatever the key held, so ids are never appended to an earlier array.
        // With an empty set the key stays null, since only append turns a null value into an
        // array.
        recipients = Json::Value();
        for (int32_t id : delivery.Recipients.Value()) recipients.append(id);
    }
    WriteMember(delivery.Schedule, "Schedule", json);
    WriteOptionalMember(delivery.SendEmptyReport, "SendEmptyReport", json);
    WriteOptionalMember(delivery.IncludeDashboardSummary, "IncludeDashboardSummary", json);
    WriteOptionalMember(delivery.CreationTime, "CreationTime", json);
    WriteOptionalMember(delivery.LastSendingTime, "LastSendingTime", json);
    WriteOptionalMember(delivery.NextSendingTime, "NextSendingTime", json);
    // A shift beyond the 32-bit form throws rather than being cut to its low bits.
    if (delivery.SendingTimeShift.IsPresent()) {
        WriteFractionAsInt(delivery.SendingTimeShift.Value(), json["SendingTimeShift"]);
    }
}

}  // namespace ViewDeliveryInfoJson
