#pragma once

#include "codebase/TableStructure.h"

// The four tables of the CodeBase partner persistency: "partner" (one
// record per version of a partner), "partner_state_change" (state changes
// of the oldest layout, read by its conversion), "partner_memo" (the JSON
// memo of a version) and "partner_property" (registered property names).

extern const char kPartnerTableName[];
extern const char kPartnerStateChangeTableName[];
extern const char kPartnerMemoTableName[];
extern const char kPartnerPropertyTableName[];

// Field positions of the current "partner" structure.
namespace PartnerField {
enum : int {
    Id = 0,
    Actual,
    Timestamp,
    ModUserId,
    PartnerId,
    ParentId,
    Level,
    Name,
    Privilege,
    ChSvcTypes,
    SvcType,
    State,
    Weight,
    Discount,
    LocationId,
    PrvtFlags,
    Flags,
    PACountry,
    BilContId,
    TriRegTm,
    TriExpTm,
    MinBilAmnt,
    PayDays,
    RegionId,
    RespUserId,
    GrPlainsId,
    AdvCode,
    LocCode,
    ChanPtnId,
    MemoId,
    MailingOpt,
    CreationTm,
    Uid,
};
}  // namespace PartnerField

// Values of a version's Actual field.
namespace PartnerVersionState {
enum : int32_t { Superseded = 0, Current = 1, Removal = 2 };
}  // namespace PartnerVersionState

const TableStructure& PartnerTableStructure();
const TableStructure& PartnerStateChangeTableStructure();
const TableStructure& PartnerMemoTableStructure();
const TableStructure& PartnerPropertyTableStructure();
