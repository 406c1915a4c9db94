#pragma once

#include <cstdint>
#include <string>

#include "model/PartnerInfo.h"
#include "model/PartnerSideRecords.h"
#include "persistency/schema/EntityColumnVisitor.h"
#include "persistency/schema/PartnerRecords.h"

// The column lists of the partner tables (Partner, PartnerVersion,
// PartnerProperty): one visit function per row kind, whose order is the
// column order of every statement built from it.

// Marks the open version: the largest 32-bit second count.
inline constexpr int64_t kOpenVersionUntil = 2147483647;

// A partner identifier, given (migration) or generated (NULL bound).
struct PartnerIdRow {
    OptionalValue<int32_t> Id;
};

struct PartnerTokenRow {
    std::string Token;
};

struct PartnerActiveUntilRow {
    int64_t ActiveUntil = 0;
};

struct PartnerRemovalTimeRow {
    int64_t RemovalTime = 0;
};

struct PartnerCompanyUpdateRow {
    OptionalValue<std::string> MailFrom;
    PartnerCompanyInfo Company;
};

void VisitPartnerIdRow(EntityColumnVisitor& visitor, PartnerIdRow& row);
void VisitPartnerPropertyRow(EntityColumnVisitor& visitor, PartnerPropertyInfo& row);
void VisitPartnerPropertyName(EntityColumnVisitor& visitor, PartnerPropertyInfo& row);
void VisitPartnerTokenRow(EntityColumnVisitor& visitor, PartnerTokenRow& row);
void VisitPartnerActiveUntilRow(EntityColumnVisitor& visitor, PartnerActiveUntilRow& row);
void VisitPartnerRemovalTimeRow(EntityColumnVisitor& visitor, PartnerRemovalTimeRow& row);
void VisitAdvancedPropertiesRow(EntityColumnVisitor& visitor, AdvancedPartnerPropertiesInfoWithId& row);
void VisitAutoDeploymentRow(EntityColumnVisitor& visitor, AutoDeploymentPartnerSettings& row);
void VisitPartnerCompanyUpdateRow(EntityColumnVisitor& visitor, PartnerCompanyUpdateRow& row);
// The partner as lookups hand it out. Flags read masked to their defined
// bits; the advanced-properties group is always present afterwards.
void VisitPartnerView(EntityColumnVisitor& visitor, PartnerInfo& partner);
void VisitPartnerVersionRow(EntityColumnVisitor& visitor, PartnerVersionRecord& row);
void VisitPartnerVersionRowWithState(EntityColumnVisitor& visitor, PartnerVersionRecordWithAutoDeployState& row);
// The complete stored row with its version Id (migration only).
void VisitPartnerFullVersionRow(EntityColumnVisitor& visitor, PartnerRow& row);
