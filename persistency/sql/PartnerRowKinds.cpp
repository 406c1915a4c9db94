/*
 * Maps each partner row kind to its table columns by calling an EntityColumnVisitor once per
 * column, so one function both reads a result row and binds statement parameters. Plain columns
 * use visitor.Visit. Enum and flag columns go through the two helpers below, which convert to and
 * from a 32-bit integer. The JSON columns (Company, ExternalProperties, FeaturesRestrictions) use
 * VisitWith with the schema's Read/Bind JSON functions. Larger kinds call smaller ones: the
 * version row visits the whole partner view and then its time columns, and the row with state
 * appends AutoDeployState after that, so each call's position sets where its columns fall.
 */
#include "persistency/sql/PartnerRowKinds.h"

#include "db/Binders.h"
#include "persistency/schema/ColumnFunctions.h"
#include "persistency/schema/PartnerJsonColumns.h"

namespace {

// Keeps an optional enum in a nullable 32-bit integer column. On read, a NULL column resets the
// value; otherwise the integer is cast straight to E with static_cast, so a stored 2 becomes
// static_cast<E>(2) whatever E defines.
template <typename E>
void VisitPartnerEnumColumn(EntityColumnVisitor& visitor, const char* column, OptionalValue<E>& value) {
    visitor.VisitWith(
        column,
        [&](int32_t n, const db::ResultSet& rows) {
            OptionalValue<int32_t> raw;
            db::ReadOptionalInt32(n, raw, rows);
            if (raw.IsPresent()) {
                value = static_cast<E>(raw.Value());
            } else {
                value.Reset();
            }
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<int32_t> raw;
            // An absent value leaves raw empty, and BindOptionalInt32 receives it that way; a
            // present one is cast to int32_t first.
            if (value.IsPresent()) raw = static_cast<int32_t>(value.Value());
            db::BindOptionalInt32(n, raw, statement);
        });
}

// Written as stored; read with the bits the set does not define dropped.
template <typename S>
void VisitPartnerFlagColumn(EntityColumnVisitor& visitor, const char* column, OptionalValue<S>& value) {
    // The conversions are S::FromRaw and ToRaw on the stored uint32_t. A NULL column resets the
    // value instead of producing an empty set.
    visitor.VisitWith(
        column,
        [&](int32_t n, const db::ResultSet& rows) {
            OptionalValue<uint32_t> raw;
            ReadOptionalUInt32(n, raw, rows);
            if (raw.IsPresent()) {
                value = S::FromRaw(raw.Value());
            } else {
                value.Reset();
            }
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<uint32_t> raw;
            if (value.IsPresent()) raw = value.Value().ToRaw();
            db::BindOptionalUInt32(n, raw, statement);
        });
}

// A column counts as NULL when reading it as a string yields no value. The full-row JSON readers
// use this to choose between resetting an optional group and parsing into it.
bool PartnerColumnIsNull(int32_t column, const db::ResultSet& rows) { return !rows.GetString(column).IsPresent(); }

}  // namespace

void VisitPartnerIdRow(EntityColumnVisitor& visitor, PartnerIdRow& row) { visitor.Visit("Id", row.Id); }

// Writes Id then PropertyName. VisitPartnerPropertyName on its own serves statements that touch
// only the name column.
void VisitPartnerPropertyRow(EntityColumnVisitor& visitor, PartnerPropertyInfo& row) {
    visitor.Visit("Id", row.Id);
    VisitPartnerPropertyName(visitor, row);
}

void VisitPartnerPropertyName(EntityColumnVisitor& visitor, PartnerPropertyInfo& row) {
    visitor.Visit("PropertyName", row.Name);
}

void VisitPartnerTokenRow(EntityColumnVisitor& visitor, PartnerTokenRow& row) { visitor.Visit("Token", row.Token); }

void VisitPartnerActiveUntilRow(EntityColumnVisitor& visitor, PartnerActiveUntilRow& row) {
    visitor.Visit("ActiveUntil", row.ActiveUntil);
}

void VisitPartnerRemovalTimeRow(EntityColumnVisitor& visitor, PartnerRemovalTimeRow& row) {
    visitor.Visit("RemovalTime", row.RemovalTime);
}

// RegionId and ResponsibleUserId come before PartnerId, so a statement built from this kind takes
// the two values ahead of the partner id.
void VisitAdvancedPropertiesRow(EntityColumnVisitor& visitor, AdvancedPartnerPropertiesInfoWithId& row) {
    visitor.Visit("RegionId", row.RegionId);
    visitor.Visit("ResponsibleUserId", row.ResponsibleUserId);
    visitor.Visit("PartnerId", row.PartnerId);
}

void VisitAutoDeploymentRow(EntityColumnVisitor& visitor, AutoDeploymentPartnerSettings& row) {
    visitor.Visit("PartnerId", row.PartnerId);
    visitor.Visit("AutoDeployState", row.AutoDeploymentState);
}

// Company here is a plain member, so the JSON read and bind functions get it directly, with none
// of the NULL handling the full row applies.
void VisitPartnerCompanyUpdateRow(EntityColumnVisitor& visitor, PartnerCompanyUpdateRow& row) {
    visitor.Visit("MailFrom", row.MailFrom);
    visitor.VisitWith(
        "Company", [&](int32_t n, const db::ResultSet& rows) { ReadCompanyJson(n, row.Company, rows); },
        [&](int32_t n, db::Statement& statement) { BindCompanyJson(n, row.Company, statement); });
}

void VisitPartnerView(EntityColumnVisitor& visitor, PartnerInfo& partner) {
    visitor.Visit("CreationTime", partner.CreationTime);
    visitor.Visit("PartnerId", partner.Id);
    visitor.Visit("ParentId", partner.ParentId);
    visitor.Visit("Name", partner.Name);
    // Level, ServiceTypes, State, MailingOption and Origin use the integer-cast enum helper.
    // ChildServiceTypes, Flags and PrivateFlags use the flag helper. Several column names differ
    // from their members (ServiceTypes→ServiceType, Token→Uid, TakeoverToken→TakeoverGuid,
    // Origin→RegistrationOrigin); the statement uses the column name.
    VisitPartnerEnumColumn(visitor, "Level", partner.Level);
    VisitPartnerFlagColumn(visitor, "ChildServiceTypes", partner.ChildServiceTypes);
    VisitPartnerEnumColumn(visitor, "ServiceTypes", partner.ServiceType);
    VisitPartnerEnumColumn(visitor, "State", partner.State);
    visitor.Visit("LocationId", partner.LocationId);
    VisitPartnerFlagColumn(visitor, "Flags", partner.Flags);
    visitor.Visit("MaxAllowedUpdateVersion", partner.UpdatePackagesMaxAllowedVersion);
    visitor.Visit("ExternalCode", partner.ExternalCode);
    VisitPartnerFlagColumn(visitor, "PrivateFlags", partner.PrivateFlags);
    visitor.Visit("TrialRegistrationTime", partner.TrialRegistrationTime);
    visitor.Visit("TrialExpirationTime", partner.TrialExpirationTime);
    // The group is created before Value() is taken, so both reading and binding have an object to
    // work on. After a read it is present even when RegionId and ResponsibleUserId are NULL. On
    // write, an absent group contributes whatever a default AdvancedPartnerPropertiesInfo holds.
    if (!partner.AdvancedPartnerProperties.IsPresent()) {
        partner.AdvancedPartnerProperties = AdvancedPartnerPropertiesInfo{};
    }
    visitor.Visit("RegionId", partner.AdvancedPartnerProperties.Value().RegionId);
    visitor.Visit("ResponsibleUserId", partner.AdvancedPartnerProperties.Value().ResponsibleUserId);
    visitor.Visit("MailFrom", partner.MailFrom);
    VisitPartnerEnumColumn(visitor, "MailingOption", partner.MailingOption);
    VisitPartnerEnumColumn(visitor, "Origin", partner.RegistrationOrigin);
    visitor.Visit("Token", partner.Uid);
    visitor.Visit("TakeoverToken", partner.TakeoverGuid);
    // The three JSON members are handed over whole, with no NULL check; compare
    // VisitPartnerFullVersionRow, where Company and ExternalProperties are optional.
    visitor.VisitWith(
        "Company", [&](int32_t n, const db::ResultSet& rows) { ReadCompanyJson(n, partner.Company, rows); },
        [&](int32_t n, db::Statement& statement) { BindCompanyJson(n, partner.Company, statement); });
    visitor.VisitWith(
        "ExternalProperties",
        [&](int32_t n, const db::ResultSet& rows) {
            ReadExternalPropertiesJson(n, partner.ExternalPartnerProperties, rows);
        },
        [&](int32_t n, db::Statement& statement) {
            BindExternalPropertiesJson(n, partner.ExternalPartnerProperties, statement);
        });
    visitor.VisitWith(
        "FeaturesRestrictions",
        [&](int32_t n, const db::ResultSet& rows) { ReadFeaturesRestrictionsJson(n, partner.FeaturesRestrictions, rows); },
        [&](int32_t n, db::Statement& statement) {
            BindFeaturesRestrictionsJson(n, partner.FeaturesRestrictions, statement);
        });
}

// Partner columns first, then ActiveSince, ActiveUntil and RemovalTime.
// VisitPartnerVersionRowWithState visits all of these before adding its own column.
void VisitPartnerVersionRow(EntityColumnVisitor& visitor, PartnerVersionRecord& row) {
    VisitPartnerView(visitor, row.Partner);
    visitor.Visit("ActiveSince", row.ActiveSince);
    visitor.Visit("ActiveUntil", row.ActiveUntil);
    visitor.Visit("RemovalTime", row.RemovalTime);
}

void VisitPartnerVersionRowWithState(EntityColumnVisitor& visitor, PartnerVersionRecordWithAutoDeployState& row) {
    // The record with state is visited as its PartnerVersionRecord part first, so AutoDeployState
    // is always the last column.
    VisitPartnerVersionRow(visitor, row);
    visitor.Visit("AutoDeployState", row.AutoDeployState);
}

// Maps the stored row with enums and flags as plain integers, so nothing is masked or cast. The
// version Id, CreationTime and the three version times come first, in an order that differs from
// the view's.
void VisitPartnerFullVersionRow(EntityColumnVisitor& visitor, PartnerRow& row) {
    visitor.Visit("Id", row.Id);
    visitor.Visit("CreationTime", row.CreationTime);
    visitor.Visit("ActiveSince", row.ActiveSince);
    visitor.Visit("ActiveUntil", row.ActiveUntil);
    visitor.Visit("RemovalTime", row.RemovalTime);
    visitor.Visit("PartnerId", row.PartnerId);
    visitor.Visit("ParentId", row.ParentId);
    visitor.Visit("Name", row.Name);
    visitor.Visit("Level", row.Level);
    // ChildServiceTypes is a plain uint32 member here. It binds with BindUInt32 and is read
    // through an optional that is then unwrapped.
    visitor.VisitWith(
        "ChildServiceTypes",
        [&](int32_t n, const db::ResultSet& rows) {
            OptionalValue<uint32_t> raw;
            ReadOptionalUInt32(n, raw, rows);
            row.ChildServiceTypes = raw.Value();
        },
        [&](int32_t n, db::Statement& statement) { BindUInt32(n, row.ChildServiceTypes, statement); });
    visitor.Visit("ServiceTypes", row.ServiceTypes);
    visitor.Visit("State", row.State);
    visitor.Visit("LocationId", row.LocationId);
    visitor.Visit("ExternalCode", row.ExternalCode);
    visitor.Visit("Flags", row.Flags);
    visitor.Visit("PrivateFlags", row.PrivateFlags);
    visitor.Visit("TrialRegistrationTime", row.TrialRegistrationTime);
    visitor.Visit("TrialExpirationTime", row.TrialExpirationTime);
    visitor.Visit("RegionId", row.RegionId);
    visitor.Visit("ResponsibleUserId", row.ResponsibleUserId);
    visitor.Visit("MailFrom", row.MailFrom);
    visitor.Visit("MailingOption", row.MailingOption);
    visitor.Visit("Origin", row.Origin);
    visitor.Visit("Token", row.Token);
    visitor.Visit("TakeoverToken", row.TakeoverToken);
    visitor.Visit("MaxAllowedUpdateVersion", row.MaxAllowedUpdateVersion);
    // Company and ExternalProperties are optional in this row. A NULL column resets the member;
    // otherwise a fresh default object is created before parsing, so no field from an earlier row
    // survives. On write, an absent member binds NULL.
    visitor.VisitWith(
        "Company",
        [&](int32_t n, const db::ResultSet& rows) {
            // "return" with a void expression performs the reset and leaves the lambda in one
            // step. The binders at 193 and 204 follow the same pattern with BindNull.
            if (PartnerColumnIsNull(n, rows)) return row.Company.Reset();
            row.Company = PartnerCompanyInfo{};
            ReadCompanyJson(n, row.Company.Value(), rows);
        },
        [&](int32_t n, db::Statement& statement) {
            if (!row.Company.IsPresent()) return statement.BindNull(n);
            BindCompanyJson(n, row.Company.Value(), statement);
        });
    visitor.VisitWith(
        "ExternalProperties",
        [&](int32_t n, const db::ResultSet& rows) {
            if (PartnerColumnIsNull(n, rows)) return row.ExternalProperties.Reset();
            row.ExternalProperties = ExternalPartnerPropertiesInfo{};
            ReadExternalPropertiesJson(n, row.ExternalProperties.Value(), rows);
        },
        [&](int32_t n, db::Statement& statement) {
            if (!row.ExternalProperties.IsPresent()) return statement.BindNull(n);
            BindExternalPropertiesJson(n, row.ExternalProperties.Value(), statement);
        });
    // FeaturesRestrictions is not optional and goes straight to the JSON functions, as in the
    // view.
    visitor.VisitWith(
        "FeaturesRestrictions",
        [&](int32_t n, const db::ResultSet& rows) { ReadFeaturesRestrictionsJson(n, row.FeaturesRestrictions, rows); },
        [&](int32_t n, db::Statement& statement) {
            BindFeaturesRestrictionsJson(n, row.FeaturesRestrictions, statement);
        });
}
