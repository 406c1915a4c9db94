/*
 * Keeps locations and their pairwise distances in two CodeBase tables, whose fields, indexes and
 * conversion histories are built once in function statics. Open converts both tables from older
 * structures; every other operation opens its table read-write when needed and runs inside
 * RunPersistencyOperation. Locations are found through Id_tag or Name_tag, and distances through
 * the unique FrTo_tag key of start and finish. Records are read and written by field position, so
 * those positions must follow the order of the field arrays.
 */
#include "persistency/codebase/LocationPersistencyCodeBase.h"

#include <iterator>
#include <limits>

#include "codebase/IndexInfo.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/NumberingConverter.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Positions 0, 1 and 2 here are the ones ReadLocationRecord and WriteLocationRecord use.
const FieldInfo kLocationFields[] = {
    {"Id", FieldInfo::Int32}, {"Name", FieldInfo::Character, 52}, {"Flags", FieldInfo::Int32}};
const FieldInfo kLocationDistanceFields[] = {{"Id", FieldInfo::Int32},
                                             {"Start", FieldInfo::Int32},
                                             {"Finish", FieldInfo::Int32},
                                             {"Distance", FieldInfo::Int32}};

const TableStructure& LocationStructure() {
    static const StaticTableStructure structure(kLocationFields, std::size(kLocationFields), [](TableStructure& s) {
        AddSingleFieldIndex(s, "Id_tag", "Id", 2);
        // The 50 here matches the text length GetLocationInfoByName appends to its key.
        AddSubstringIndex(s, "Name_tag", "Name", 2, 50);
    });
    return structure;
}

const TableStructure& LocationDistanceStructure() {
    static const StaticTableStructure structure(
        kLocationDistanceFields, std::size(kLocationDistanceFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            // Deleted records keep their pair: at most one record a pair.
            auto pair = std::make_shared<IndexInfo>("FrTo_tag", IIndexInfo::Unique);
            // Start and Finish each get 10 as their item length, the same length SeekDistance uses
            // when it appends them.
            pair->AddItem("Start", IndexInfo::None, -1, 10, 1);
            pair->AddItem("Finish", IndexInfo::None, -1, 10, 1);
            s.AddIndex(pair);
        });
    return structure;
}

const TableStructureHistory& LocationHistory() {
    static const TableStructureHistory history = [] {
        TableStructureHistory h;
        const std::string v0 = "97884972E0BFD8FAE003";
        h.AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                to.CopyField(from, "Id");
                to.CopyField(from, "Name");
                // Files of the older structure have no Flags field, so converted records get 0,
                // which ReadLocationRecord reads back as absent flags.
                to.SetInt32("Flags", 0);
            },
            v0);
        // Declares Flags as new at v0, with no earlier field that it replaces.
        h.AddFieldChange(std::nullopt, FieldInfo("Flags", FieldInfo::Int32), v0, "");
        return h;
    }();
    return history;
}

const TableStructureHistory& LocationDistanceHistory() {
    static const TableStructureHistory history = [] {
        TableStructureHistory h;
        const std::string v0 = "81FC117DA1D53D0E25F3";
        // MakeNumberingConverter passes a number for each converted record, and that number
        // becomes the record's Id.
        h.AddVersion(MakeNumberingConverter([](ICodeBaseTable& from, ICodeBaseTable& to, int32_t number) {
                         to.CopyField(from, "Start");
                         to.CopyField(from, "Finish");
                         to.CopyField(from, "Distance");
                         to.SetInt32("Id", number);
                     }),
                     v0);
        // Id is new at v0 and replaces no earlier field.
        h.AddFieldChange(std::nullopt, FieldInfo("Id", FieldInfo::Int32), v0, "Start");
        return h;
    }();
    return history;
}

// Only the lowest flag bit is known; a stored 0 leaves the flags unset.
void ReadLocationRecord(ICodeBaseTable& table, LocationInfo& location) {
    location.Id = table.GetInt32(0);
    location.Name = OptionalNonEmptyString(table.GetText(1));
    const int32_t flags = table.GetInt32(2);
    // A nonzero value keeps only bit 0. For example, a stored 5 gives raw flags 1, and a stored 4
    // still gives present flags, with raw value 0.
    if (flags != 0) {
        location.Flags = LocationFlagSet::FromRaw(static_cast<uint32_t>(flags) & 1u);
    }
}

void WriteLocationRecord(ICodeBaseTable& table, const LocationInfo& location) {
    // Id is not written here: AddLocation sets it itself, and ModifyLocation keeps the stored one.
    table.SetText(1, location.Name.IsPresent() ? location.Name.Value().Get() : OptionalNonEmptyString().Get());
    // Absent flags are stored as 0, which reads back as absent.
    table.SetInt32(2, location.Flags.IsPresent() ? static_cast<int32_t>(location.Flags.Value().ToRaw()) : 0);
}

void ReadLocationDistanceRecord(ICodeBaseTable& table, LocationDistanceInfo& distance) {
    distance.Id = table.GetInt32(0);
    distance.Start = table.GetInt32(1);
    distance.Finish = table.GetInt32(2);
    distance.Distance = table.GetInt32(3);
}

}  // namespace

// Members are initialised in declaration order, so the environment exists before both tables are
// created in it.
LocationPersistencyCodeBase::LocationPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_locations(factory.CreateTable(*m_environment, "location")),
      m_distances(factory.CreateTable(*m_environment, "location_distance")) {}

// Both tables are released before the environment they were created in is destroyed.
LocationPersistencyCodeBase::~LocationPersistencyCodeBase() {
    m_distances.reset();
    m_locations.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

// Passing the structure histories is what converts older files; the argument itself is discarded.
void LocationPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        m_locations->OpenTable(LocationStructure(), LocationHistory());
        m_distances->OpenTable(LocationDistanceStructure(), LocationDistanceHistory());
    });
}

void LocationPersistencyCodeBase::EnsureLocationsOpen() {
    // Opens without a history, so a file of an older structure is not converted here.
    m_locations->OpenTable(LocationStructure(), CodeBaseOpenMode::ReadWrite);
}

void LocationPersistencyCodeBase::EnsureDistancesOpen() {
    m_distances->OpenTable(LocationDistanceStructure(), CodeBaseOpenMode::ReadWrite);
}

// Throws DatabaseLogicalException, whereas the getters use ThrowEntityNotFoundInCodeBase.
void LocationPersistencyCodeBase::SeekLocationOrFail(int32_t id) {
    if (!SeekInteger(*m_locations, "Id_tag", id)) {
        throw DatabaseLogicalException(
            (MessageStream() << "Location #" << id << " not found in the database").GetText());
    }
}

bool LocationPersistencyCodeBase::SeekDistance(int32_t startId, int32_t finishId) {
    // The tag must be selected first so that the seek uses the Start and Finish key; on success
    // the pair's record is current.
    m_distances->SelectTag("FrTo_tag");
    SearchKey key = MakeSearchKey(*m_distances);
    AppendIntegerToSearchKey(key, startId, 10);
    AppendIntegerToSearchKey(key, finishId, 10);
    return m_distances->SeekExact(key);
}

int32_t LocationPersistencyCodeBase::AddLocation(const LocationInfo& location) {
    return RunPersistencyOperation([&] {
        EnsureLocationsOpen();
        // The new id is taken before the append begins and written into field 0; nothing is stored
        // until Commit.
        const int32_t id = m_locations->GetNextId(0);
        auto append = m_locations->BeginAppend(TableRecordRef{id, true});
        m_locations->SetInt32(0, id);
        WriteLocationRecord(*m_locations, location);
        append->Commit();
        return id;
    });
}

void LocationPersistencyCodeBase::ModifyLocation(const LocationInfo& location) {
    RunPersistencyOperation([&] {
        EnsureLocationsOpen();
        // A location without an Id seeks 0, which ends in the not-found exception unless some
        // record has Id 0.
        const int32_t id = location.Id.IsPresent() ? location.Id.Value() : 0;
        // The seek makes the target record current, and that record is the one the writes below
        // change.
        SeekLocationOrFail(id);
        auto modify = m_locations->BeginModify(TableRecordRef{id, true});
        WriteLocationRecord(*m_locations, location);
        modify->Commit();
    });
}

void LocationPersistencyCodeBase::RemoveLocation(int32_t id) {
    RunPersistencyOperation([&] {
        EnsureLocationsOpen();
        SeekLocationOrFail(id);
        auto erase = m_locations->BeginDelete(TableRecordRef{id, true});
        erase->Commit();
    });
}

LocationInfo LocationPersistencyCodeBase::GetLocationInfoByName(const std::string& name) {
    return RunPersistencyOperation([&] {
        EnsureLocationsOpen();
        m_locations->SelectTag("Name_tag");
        SearchKey key = MakeSearchKey(*m_locations);
        // The name is appended at length 50, the same length Name_tag uses.
        AppendTextToSearchKey(key, name, 50);
        if (!m_locations->SeekExact(key)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Location '" << name << "' not found in the database");
        }
        LocationInfo location;
        ReadLocationRecord(*m_locations, location);
        return location;
    });
}

LocationInfo LocationPersistencyCodeBase::GetLocationInfo(int32_t id) {
    return RunPersistencyOperation([&] {
        EnsureLocationsOpen();
        if (!SeekInteger(*m_locations, "Id_tag", id)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Location #" << id << " not found in the database");
        }
        LocationInfo location;
        ReadLocationRecord(*m_locations, location);
        return location;
    });
}

int32_t LocationPersistencyCodeBase::GetLocationDistance(int32_t startId, int32_t finishId) {
    // Returns 0 for a location to itself before the distances table is even opened.
    if (startId == finishId) {
        return 0;
    }
    return RunPersistencyOperation([&] {
        EnsureDistancesOpen();
        // Pairs are directional. For example, with only (3, 7) stored, the pair (7, 3) gives
        // 2147483647.
        return SeekDistance(startId, finishId) ? m_distances->GetInt32(3) : std::numeric_limits<int32_t>::max();
    });
}

void LocationPersistencyCodeBase::SetLocationDistance(int32_t startId, int32_t finishId, int32_t distance) {
    // Distances from a location to itself are never stored.
    if (startId == finishId) {
        return;
    }
    RunPersistencyOperation([&] {
        EnsureDistancesOpen();
        if (SeekDistance(startId, finishId)) {
            // An existing pair keeps its record and Id; only Distance is rewritten.
            auto modify = m_distances->BeginModify(TableRecordRef{m_distances->GetInt32(0), true});
            m_distances->SetInt32(3, distance);
            modify->Commit();
            return;
        }
        // New pairs are appended only after the seek misses, which keeps to the unique FrTo_tag
        // key's rule of one record per pair.
        const int32_t id = m_distances->GetNextId(0);
        auto append = m_distances->BeginAppend(TableRecordRef{id, true});
        m_distances->SetInt32(0, id);
        m_distances->SetInt32(1, startId);
        m_distances->SetInt32(2, finishId);
        m_distances->SetInt32(3, distance);
        append->Commit();
    });
}

std::unique_ptr<IForwardIterator<LocationInfo>> LocationPersistencyCodeBase::EnumerateLocations() {
    return RunPersistencyOperation([&] {
        EnsureLocationsOpen();
        // The empty key walks Id_tag from its start. The wrapper takes the environment's mutex
        // around each step, since this operation takes none itself.
        return MakeLockingEnumerator<LocationInfo>(
            MakeCursorEnumerator<LocationInfo>(m_locations, "Id_tag", "", kForwardExactCursor, ReadLocationRecord),
            *m_environment);
    });
}

std::unique_ptr<IForwardIterator<LocationDistanceInfo>> LocationPersistencyCodeBase::EnumerateAllLocationDistances() {
    return RunPersistencyOperation([&] {
        EnsureDistancesOpen();
        // Because RemoveLocation leaves distances in place, this walk can yield pairs whose
        // locations are gone.
        return MakeLockingEnumerator<LocationDistanceInfo>(
            MakeCursorEnumerator<LocationDistanceInfo>(m_distances, "Id_tag", "", kForwardExactCursor,
                                                       ReadLocationDistanceRecord),
            *m_environment);
    });
}
