#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#include "core/logging/OptionalValue.h"
#include "model/PartnerInfo.h"
#include "model/PartnerSideRecords.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/schema/PartnerRecords.h"

// One stored partner version as the partner migration builds it. The
// modifier is kept for the report of a failed record only: the version table
// has no column for it.
struct PartnerVersionRecordSql : PartnerRow {
    OptionalValue<int32_t> ModifierUserId;

    friend bool operator==(const PartnerVersionRecordSql&, const PartnerVersionRecordSql&) = default;
};

// What the conversion of one partner row needs besides the row: the
// operator's corrections and the property definitions already migrated.
struct PartnerConversionContext {
    std::set<int32_t> recordsToMigrateAsRemoved;
    std::map<int32_t, int32_t> locationOverrides;
    std::vector<PartnerPropertyInfo> migratedProperties;
};

// One CodeBase partner row as one SQL partner version. `group` holds every
// row of the row's partner in ascending record id, the row among them: the
// next row closes the version, and only the last may be current or removed.
// A row that cannot be stored faithfully fails with code 101 naming its
// record id.
PartnerVersionRecordSql ConvertPartnerRecord(const PartnerConversionContext& context, const PartnerRecordCodeBase& row,
                                             const std::vector<PartnerRecordCodeBase>& group);

// Text forms for the migration's reports. The takeover token and the
// company's registration and bank numbers are written as runs of '*'.
std::ostream& operator<<(std::ostream& stream, const PartnerRecordCodeBase& row);
std::ostream& operator<<(std::ostream& stream, const PartnerVersionRecordSql& version);
std::ostream& operator<<(std::ostream& stream, const PartnerPropertyInfo& property);
std::ostream& operator<<(std::ostream& stream, const ExternalPartnerPropertiesInfo& properties);
std::ostream& operator<<(std::ostream& stream, const OptionalValue<PropertyMap>& map);
std::ostream& operator<<(std::ostream& stream, const PartnerCompanyInfo& company);
