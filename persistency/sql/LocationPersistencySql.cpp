/*
 * Stores locations, their ordered-pair distances and regions through statements that each method
 * builds once in a function-local static and runs on the borrowed connection. Column visitors
 * decide which fields a statement binds or reads: location inserts leave out Id unless identifiers
 * are kept, and distance rows never carry one. Inserts pass a probe that reports the id of a
 * matching row already stored, or nullopt. Both location lookups report an empty result through
 * ThrowEntityNotFound. Condition parameters are numbered from ?101, in the order the value nodes
 * bind them.
 */
#include "persistency/sql/LocationPersistencySql.h"

#include <limits>

#include "base/MessageStream.h"
#include "db/Binders.h"
#include "persistency/schema/ColumnFunctions.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Only the defined flag (bit 0) is read back.
void VisitLocationFlags(EntityColumnVisitor& visitor, OptionalValue<LocationFlagSet>& flags) {
    visitor.VisitWith(
        "Flags",
        [&](int32_t n, const db::ResultSet& row) {
            OptionalValue<uint32_t> raw;
            ReadOptionalUInt32(n, raw, row);
            if (raw.IsPresent()) {
                // Example: a stored 5 reads back as flags 1 and a stored 6 as 0; a NULL column
                // leaves the flags unset.
                flags = LocationFlagSet::FromRaw(raw.Value() & 1u);
            } else {
                flags.Reset();
            }
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<uint32_t> raw;
            // Unset flags stay an empty value and bind NULL; set flags bind their full raw value.
            if (flags.IsPresent()) raw = flags.Value().ToRaw();
            db::BindOptionalUInt32(n, raw, statement);
        });
}

void VisitLocationData(EntityColumnVisitor& visitor, LocationInfo& location) {
    visitor.Visit("Name", location.Name);
    VisitLocationFlags(visitor, location.Flags);
}

void VisitLocationFull(EntityColumnVisitor& visitor, LocationInfo& location) {
    visitor.Visit("Id", location.Id);
    VisitLocationData(visitor, location);
}

// The pair and its distance, without "Id": the upsert must never touch the
// key of a row it updates.
void VisitLocationDistance(EntityColumnVisitor& visitor, LocationDistanceInfo& distance) {
    visitor.Visit("Start", distance.Start);
    visitor.Visit("Finish", distance.Finish);
    visitor.Visit("Distance", distance.Distance);
}

db::ConditionNodePtr LocationByIdCondition() {
    // Compares Id with the value bound at ?101; update, delete and the lookup by id all share this
    // condition.
    return MakeEqualCondition(LocationInfoTableName(), "Id", db::FieldType::Id, 101);
}

SelectStatement<LocationInfo> LocationSelect(db::ConditionNodePtr condition) {
    SelectStatement<LocationInfo> s(VisitLocationFull, LocationInfoTableName());
    // A null condition leaves the select unfiltered, which is how EnumerateLocations gets every
    // row.
    if (condition) s.Query->SetCondition(std::move(condition));
    return s;
}

void VisitRegionColumns(EntityColumnVisitor& visitor, RegionInfo& region) {
    visitor.Visit("Id", region.Id);
    visitor.Visit("Name", region.Name);
}

void VisitRegionNameColumn(EntityColumnVisitor& visitor, RegionInfo& region) { visitor.Visit("Name", region.Name); }

}  // namespace

LocationPersistencySql::LocationPersistencySql(db::Connection& connection) : m_connection(&connection) {}

int32_t LocationPersistencySql::AddLocation(const LocationInfo& location) {
    // Id is not among the bound columns; the value RunInsert returns, narrowed to int32_t, is
    // handed back as the new location's Id.
    static const InsertStatement<LocationInfo> statement(VisitLocationData, db::InsertMode::Insert,
                                                         LocationInfoTableName());
    // A repeated insert finds the location by its (unique) name.
    InsertedRowProbe<LocationInfo> probe = [this](db::Connection&, const LocationInfo& row) -> std::optional<int64_t> {
        try {
            // GetLocationInfoByName reports a missing name as db::EntityNotFoundException, which
            // becomes nullopt here; any other exception leaves the probe.
            return GetLocationInfoByName(GetText(row.Name)).Id.Value();
        } catch (const db::EntityNotFoundException&) {
            return std::nullopt;
        }
    };
    return static_cast<int32_t>(RunInsert(*m_connection, statement, location, probe));
}

void LocationPersistencySql::InsertWithId(const LocationInfo& location) {
    static const InsertStatement<LocationInfo> statement(VisitLocationFull, db::InsertMode::Insert,
                                                         LocationInfoTableName());
    InsertedRowProbe<LocationInfo> probe = [this](db::Connection&, const LocationInfo& row) -> std::optional<int64_t> {
        try {
            // Only the Id is checked: a stored row with that Id counts as the insert, whatever its
            // name or flags.
            GetLocationInfo(row.Id.Value());
            return row.Id.Value();
        } catch (const db::EntityNotFoundException&) {
            return std::nullopt;
        }
    };
    RunInsert(*m_connection, statement, location, probe);
}

void LocationPersistencySql::ModifyLocation(const LocationInfo& location) {
    static const auto statement = [] {
        UpdateStatement<LocationInfo> s(MustAffectRow, VisitLocationData, LocationInfoTableName());
        s.Query->SetCondition(LocationByIdCondition());
        return s;
    }();
    // The Id is copied into a named local so the value node binds an lvalue at ?101.
    const OptionalValue<int32_t> id = location.Id;
    RunUpdate(*m_connection, statement, *MakeOptionalValueNode(id), location);
}

void LocationPersistencySql::RemoveLocation(int32_t id) {
    static const auto statement = [] {
        DeleteStatement s(MustAffectRow, LocationInfoTableName());
        s.Query->SetCondition(LocationByIdCondition());
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(id));
}

LocationInfo LocationPersistencySql::GetLocationInfoByName(const std::string& name) {
    // Name is compared as text with ?101; AddLocation's probe reuses this lookup.
    static const auto statement =
        LocationSelect(MakeEqualCondition(LocationInfoTableName(), "Name", db::FieldType::Text, 101));
    auto row = SelectOne(*m_connection, statement, *MakeStringValueNode(name));
    // An empty result goes to ThrowEntityNotFound with the name in its text; AddLocation's probe
    // catches it as db::EntityNotFoundException.
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "LocationInfo node (location name:  " << name
                                            << ") not found in the database");
    }
    return *row;
}

LocationInfo LocationPersistencySql::GetLocationInfo(int32_t id) {
    static const auto statement = LocationSelect(LocationByIdCondition());
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) ThrowEntityNotFound(MessageStream() << "LocationInfo node #" << id << " not found in the database");
    return *row;
}

int32_t LocationPersistencySql::GetLocationDistance(int32_t startId, int32_t finishId) {
    // Checked before any statement runs, so equal ids cost no query even if a row for that pair
    // were stored.
    if (startId == finishId) return 0;
    static const auto statement = [] {
        SelectStatement<LocationDistanceInfo> s(VisitLocationDistance, LocationDistanceTableName());
        // Start binds ?101 and Finish ?102, matching the pair node's order; swapping the arguments
        // looks up the reverse pair.
        s.Query->SetCondition(
            MakeAndCondition(MakeEqualCondition(LocationDistanceTableName(), "Start", db::FieldType::Integer, 101),
                             MakeEqualCondition(LocationDistanceTableName(), "Finish", db::FieldType::Integer, 102)));
        return s;
    }();
    const auto row = SelectOne(*m_connection, statement, *MakeBoundPairNode(startId, finishId));
    // Pairs are ordered: with only (7, 3) stored, GetLocationDistance(3, 7) finds no row and
    // returns the int32_t maximum.
    return row ? row->Distance : std::numeric_limits<int32_t>::max();
}

void LocationPersistencySql::SetLocationDistance(int32_t startId, int32_t finishId, int32_t distance) {
    if (startId == finishId) return;
    static const InsertStatement<LocationDistanceInfo> statement(
        VisitLocationDistance, db::InsertMode::InsertOrUpdate, LocationDistanceTableName());
    // The Id slot stays empty; VisitLocationDistance never visits it, so only Start, Finish and
    // Distance are written.
    RunInsert(*m_connection, statement, LocationDistanceInfo(OptionalValue<int32_t>(), startId, finishId, distance));
}

std::unique_ptr<IForwardIterator<LocationInfo>> LocationPersistencySql::EnumerateLocations() {
    // No ORDER BY is set, so locations come back in the database's order, unlike EnumerateRegions.
    static const auto statement = LocationSelect(nullptr);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

RegionPersistencySql::RegionPersistencySql(db::Connection& connection) : m_connection(&connection) {}

int32_t RegionPersistencySql::AddRegion(const RegionInfo& region) {
    // Only Name is bound; the region's Id is not written here.
    static const InsertStatement<RegionInfo> statement(VisitRegionNameColumn, db::InsertMode::Insert,
                                                       RegionTableName());
    // Built once; the probe uses this static without capturing this and runs it on the connection
    // RunInsert passes in.
    static const auto byName = [] {
        SelectStatement<RegionInfo> s(VisitRegionColumns, RegionTableName());
        s.Query->SetCondition(MakeEqualCondition(RegionTableName(), "Name", db::FieldType::Text, 101));
        return s;
    }();
    // A repeated insert finds the region by its (unique) name.
    InsertedRowProbe<RegionInfo> probe = [](db::Connection& connection,
                                            const RegionInfo& row) -> std::optional<int64_t> {
        const std::string name = row.Name.Value();
        // A stored region with the name yields its Id; none yields nullopt.
        if (auto stored = SelectOne(connection, byName, *MakeStringValueNode(name))) return stored->Id.Value();
        return std::nullopt;
    };
    return static_cast<int32_t>(RunInsert(*m_connection, statement, region, probe));
}

void RegionPersistencySql::InsertWithId(const RegionInfo& region) {
    // Binds both Id and Name and passes no probe, unlike LocationPersistencySql::InsertWithId.
    static const InsertStatement<RegionInfo> statement(VisitRegionColumns, db::InsertMode::Insert, RegionTableName());
    RunInsert(*m_connection, statement, region);
}

std::unique_ptr<IForwardIterator<RegionInfo>> RegionPersistencySql::EnumerateRegions() {
    static const auto statement = [] {
        SelectStatement<RegionInfo> s(VisitRegionColumns, RegionTableName());
        // Regions come back ordered by Id.
        SetOrderByItems(*s.Query, {{RegionTableName(), "Id", 0}});
        return s;
    }();
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}
