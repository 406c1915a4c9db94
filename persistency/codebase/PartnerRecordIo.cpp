/*
 * Maps one record of the partner table to and from a PartnerInfo. Reading goes through
 * ReadPartnerFields, which always fills Id, ParentId and Level, and fills each other member only
 * when the optional field set selects it or no set is given. The two public read functions differ
 * only in the set they pass. Writing walks the columns in a fixed order and hands each to a small
 * helper for its kind (32-bit integer, bit set, text, time), and all helpers share one rule,
 * steered by force, for members that are absent. Both directions address columns by the positions
 * named in PartnerField.
 */
#include "persistency/codebase/PartnerRecordIo.h"

#include "codebase/FieldInfo.h"
#include "core/logging/AssertionHook.h"
#include "persistency/codebase/PartnerTables.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Length in std::string characters (bytes) that WritePartnerMembers keeps of a name. A longer name
// loses its tail, for example 130 characters become the first 100. Shorter names are written
// unchanged.
constexpr size_t kPartnerNameLimit = 100;

// A null set means "no filter", so ReadPartnerRecord gets every member by passing nullptr rather
// than building a full set.
bool PartnerFieldSelected(const PartnerFieldSet* fields, PartnerFieldType::Enum field) {
    return fields == nullptr || fields->Test(field);
}

// nullptr: every member.
void ReadPartnerFields(const PartnerFieldSet* fields, const ICodeBaseTable& table, PartnerInfo& partner) {
    using namespace PartnerField;
    // Id, ParentId and Level are read before any selection test, so a selective read still
    // identifies the partner and its place in the tree.
    partner.Id = table.GetInt32(PartnerId);
    partner.ParentId = table.GetInt32(ParentId);
    // The stored integer is cast straight to the enum, with no range check on the way.
    partner.Level = static_cast<PartnerLevel::Enum>(table.GetInt32(Level));
    if (PartnerFieldSelected(fields, PartnerFieldType::Name)) {
        // An empty stored string goes through OptionalNonEmptyString before NameText wraps it.
        partner.Name = NameText(OptionalNonEmptyString(table.GetString(Name)));
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::Privilege)) {
        partner.Privilege = static_cast<PartnerPrivilege::Enum>(table.GetInt32(Privilege));
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::ChildServiceTypes)) {
        // Only the low four bits of the stored value reach the set. For example, a stored 0x13
        // becomes 0x3.
        partner.ChildServiceTypes = PartnerServiceTypeSet::FromRaw(static_cast<uint32_t>(table.GetInt32(ChSvcTypes)) & 0xF);
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::ServiceType)) {
        partner.ServiceType = static_cast<PartnerServiceType::Enum>(table.GetInt32(SvcType));
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::State)) {
        partner.State = static_cast<PartnerState::Enum>(table.GetInt32(State));
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::Weight)) {
        partner.Weight = static_cast<PartnerWeight::Enum>(table.GetInt32(Weight));
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::Discount)) {
        partner.Discount = table.GetInt32(Discount);
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::LocationId)) {
        partner.LocationId = table.GetInt32(LocationId);
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::Flags)) {
        // Only the low five bits are kept. For example, a stored 0x25 becomes 0x05. The same mask
        // is used for PrivateFlags below.
        partner.Flags = PartnerFlagSet::FromRaw(static_cast<uint32_t>(table.GetInt32(Flags)) & 0x1F);
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::Company)) {
        // Only two Company members have their own columns here, the country and the billing
        // contact. The rest of Company is not touched by this read.
        partner.Company.PostAddress.Country = table.GetString(PACountry);
        partner.Company.BillingContactPersonId = table.GetInt32(BilContId);
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::TrialRegistrationTime)) {
        // The column holds 32-bit seconds, which are widened to the 64-bit member.
        // TrialExpirationTime below is read the same way.
        partner.TrialRegistrationTime = static_cast<int64_t>(table.GetInt32(TriRegTm));
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::TrialExpirationTime)) {
        partner.TrialExpirationTime = static_cast<int64_t>(table.GetInt32(TriExpTm));
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::MinimalBillAmount)) {
        partner.MinimalBillAmount = table.GetInt64(MinBilAmnt);
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::PaymentDays)) {
        partner.PaymentDays = table.GetInt32(PayDays);
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::PrivateFlags)) {
        partner.PrivateFlags = PartnerPrivateFlagSet::FromRaw(static_cast<uint32_t>(table.GetInt32(PrvtFlags)) & 0x1F);
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::AdvancedPartnerProperties)) {
        // The properties are built in a local value and assigned whole, so the optional member
        // becomes present with both ids set. Any earlier value is replaced.
        AdvancedPartnerPropertiesInfo advanced;
        advanced.RegionId = table.GetInt32(RegionId);
        advanced.ResponsibleUserId = table.GetInt32(RespUserId);
        partner.AdvancedPartnerProperties = advanced;
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::ExternalPartnerProperties)) {
        // ExternalPartnerProperties is filled member by member in place, so members without a
        // column of their own keep what the caller had in them.
        partner.ExternalPartnerProperties.GreatPlainsId = table.GetInt32(GrPlainsId);
        partner.ExternalPartnerProperties.AdvCode = table.GetString(AdvCode);
        partner.ExternalPartnerProperties.LocCode = table.GetString(LocCode);
        partner.ExternalPartnerProperties.ChannelPartnerId = table.GetInt32(ChanPtnId);
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::MailingOption)) {
        partner.MailingOption = static_cast<PartnerMailingOption::Enum>(table.GetInt32(MailingOpt));
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::CreationTime)) {
        // The 32-bit column is read as whole seconds into UnixTime.
        partner.CreationTime = UnixTime::FromSeconds(table.GetInt32(CreationTm));
    }
    if (PartnerFieldSelected(fields, PartnerFieldType::Uid)) {
        partner.Uid = table.GetString(Uid);
    }
}

// Holds the absent-member rule for every integer column. A present member writes its value. An
// absent member with force writes 0. An absent member without force leaves the column as it was,
// so an update can write just the members that are set.
void WritePartnerInteger(ICodeBaseTable& table, int position, bool present, int32_t value, bool force) {
    if (present) {
        table.SetInt32(position, value);
    } else if (force) {
        table.SetInt32(position, 0);
    }
}

template <typename T>
void WritePartnerNumber(ICodeBaseTable& table, int position, const OptionalValue<T>& member, bool force) {
    // The enum or number is narrowed to int32_t to fit the column. The result is stored only when
    // IsPresent() is true, because WritePartnerInteger decides on the present flag alone.
    WritePartnerInteger(table, position, member.IsPresent(), static_cast<int32_t>(member.Value()), force);
}

template <typename Set>
void WritePartnerSet(ICodeBaseTable& table, int position, const OptionalValue<Set>& member, bool force) {
    // ToRaw gives the set's bit pattern, and that pattern is stored as a signed 32-bit integer.
    WritePartnerInteger(table, position, member.IsPresent(), static_cast<int32_t>(member.Value().ToRaw()), force);
}

// The text counterpart of WritePartnerInteger: an absent member with force becomes the empty
// string.
void WritePartnerText(ICodeBaseTable& table, int position, const OptionalValue<std::string>& member, bool force) {
    if (member.IsPresent()) {
        table.SetString(position, member.Value());
    } else if (force) {
        table.SetString(position, "");
    }
}

void WritePartnerTime(ICodeBaseTable& table, int position, bool present, int64_t seconds, bool force) {
    // SetInt32Time writes seconds into a 32-bit column, so the column at this position is asserted
    // to be Int32 before anything is written.
    QUINDLE_ASSERT(table.GetFieldByPosition(position).Type == FieldInfo::Int32);
    if (present) {
        SetInt32Time(table, position, seconds);
    } else if (force) {
        table.SetInt32(position, 0);
    }
}

}  // namespace

// A null field set makes every field count as selected.
void ReadPartnerRecord(const ICodeBaseTable& table, PartnerInfo& partner) { ReadPartnerFields(nullptr, table, partner); }

void ReadPartnerRecordSelectively(const PartnerFieldSet& fields, const ICodeBaseTable& table, PartnerInfo& partner) {
    ReadPartnerFields(&fields, table, partner);
}

// Unlike the reader, Id, ParentId and Level follow the same present/force rule as every other
// column. So with force false and an absent Id, the stored Id stays as it was.
void WritePartnerMembers(ICodeBaseTable& table, const PartnerInfo& partner, bool force) {
    using namespace PartnerField;
    WritePartnerNumber(table, PartnerId, partner.Id, force);
    WritePartnerNumber(table, ParentId, partner.ParentId, force);
    WritePartnerNumber(table, Level, partner.Level, force);
    if (partner.Name.IsPresent()) {
        // The name is cut to kPartnerNameLimit before it is stored. Its absent case is spelled out
        // here because it needs this truncation rather than WritePartnerText.
        table.SetString(Name, partner.Name.Value().Get().substr(0, kPartnerNameLimit));
    } else if (force) {
        table.SetString(Name, "");
    }
    WritePartnerNumber(table, Privilege, partner.Privilege, force);
    WritePartnerSet(table, ChSvcTypes, partner.ChildServiceTypes, force);
    WritePartnerNumber(table, SvcType, partner.ServiceType, force);
    WritePartnerNumber(table, State, partner.State, force);
    WritePartnerNumber(table, Weight, partner.Weight, force);
    WritePartnerNumber(table, Discount, partner.Discount, force);
    WritePartnerNumber(table, LocationId, partner.LocationId, force);
    WritePartnerSet(table, PrvtFlags, partner.PrivateFlags, force);
    WritePartnerSet(table, Flags, partner.Flags, force);
    WritePartnerText(table, PACountry, partner.Company.PostAddress.Country, force);
    WritePartnerNumber(table, BilContId, partner.Company.BillingContactPersonId, force);
    WritePartnerTime(table, TriRegTm, partner.TrialRegistrationTime.IsPresent(),
                     partner.TrialRegistrationTime.Value(), force);
    WritePartnerTime(table, TriExpTm, partner.TrialExpirationTime.IsPresent(), partner.TrialExpirationTime.Value(),
                     force);
    // MinimalBillAmount is the one 64-bit column. It bypasses WritePartnerInteger, which would
    // narrow it to int32_t.
    if (partner.MinimalBillAmount.IsPresent()) {
        table.SetInt64(MinBilAmnt, partner.MinimalBillAmount.Value());
    } else if (force) {
        table.SetInt64(MinBilAmnt, 0);
    }
    WritePartnerNumber(table, PayDays, partner.PaymentDays, force);
    // A region or user id counts as present only when both the outer properties and that inner id
    // are set. For example, with the properties absent and force true, both RegionId and
    // RespUserId become 0.
    const bool advanced = partner.AdvancedPartnerProperties.IsPresent();
    const AdvancedPartnerPropertiesInfo& properties = partner.AdvancedPartnerProperties.Value();
    WritePartnerInteger(table, RegionId, advanced && properties.RegionId.IsPresent(), properties.RegionId.Value(),
                        force);
    WritePartnerInteger(table, RespUserId, advanced && properties.ResponsibleUserId.IsPresent(),
                        properties.ResponsibleUserId.Value(), force);
    // ExternalPartnerProperties is not optional itself, so each of its four members follows its
    // own presence.
    const ExternalPartnerPropertiesInfo& external = partner.ExternalPartnerProperties;
    WritePartnerNumber(table, GrPlainsId, external.GreatPlainsId, force);
    WritePartnerText(table, AdvCode, external.AdvCode, force);
    WritePartnerText(table, LocCode, external.LocCode, force);
    WritePartnerNumber(table, ChanPtnId, external.ChannelPartnerId, force);
    WritePartnerNumber(table, MailingOpt, partner.MailingOption, force);
    // CreationTime is converted to seconds before it goes through the same Int32 time path as the
    // trial times.
    WritePartnerTime(table, CreationTm, partner.CreationTime.IsPresent(), partner.CreationTime.Value().Seconds(),
                     force);
    WritePartnerText(table, Uid, partner.Uid, force);
}
