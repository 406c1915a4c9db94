/*
 * Stores cabinets in table "c" and their location texts in "cl" of one CodeBase database. Each
 * public method first opens whichever table is closed, then works inside RunOnCabinetTable, which
 * rewraps failures with the table's name but passes consistency exceptions through unchanged. On
 * writes a location text is turned into an id by LocationIdOf, which scans all of "cl" and appends
 * a record for a text it has not seen; on reads that id is mapped back to text. The enumerations
 * load whole tables into vectors first, so the iterators they return hold a snapshot and never
 * touch a table. A cabinet id that is not found is raised through SeekCabinet.
 */
#include "persistency/codebase/CabinetPersistencyCodeBase.h"

#include <iterator>
#include <utility>

#include "codebase/IndexInfo.h"
#include "persistency/codebase/BackupRegisterConsistencyException.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Field positions of "c".
enum CabinetField { kCabId = 0, kCabBlockType, kCabSize, kCabLocationId, kCabTimestamp, kCabFlags, kCabSessionId };
// Field positions of "cl".
enum CabinetLocationField { kLocId = 0, kLocText };

// Sizes and times are doubles ('B'), which other dBASE readers read as
// numbers; they are exact up to 2^53, far above any cabinet size or time.
const FieldInfo kCabinetFields[] = {{"Id", FieldInfo::Int32},     {"BlockType", FieldInfo::Int32},
                                    {"Size", FieldInfo::Double},   {"LocationId", FieldInfo::Int32},
                                    {"Timestamp", FieldInfo::Double}, {"Flags", FieldInfo::Int32},
                                    {"SessionId", FieldInfo::Int32}};
const FieldInfo kCabinetLocationFields[] = {{"Id", FieldInfo::Int32}, {"Location", FieldInfo::Character, 254}};

// The function-local static is built once, on first use, and shared by every instance.
const TableStructure& CabinetTableStructure() {
    static const StaticTableStructure structure(kCabinetFields, std::size(kCabinetFields),
                                                [](TableStructure& s) { AddSingleFieldIndex(s, "Id_tag", "Id", 2); });
    return structure;
}

const TableStructure& CabinetLocationTableStructure() {
    static const StaticTableStructure structure(kCabinetLocationFields, std::size(kCabinetLocationFields),
                                                [](TableStructure& s) { AddSingleFieldIndex(s, "Id_tag", "Id", 2); });
    return structure;
}

// Only the six known flag bits are kept.
constexpr uint32_t kCabinetFlagBits = CabinetFlagSet::kMask;

// Hands out copies of a snapshot in order; once past the end, Next returns false and leaves item
// as it was.
class CabinetItemsIterator : public IForwardIterator<CabinetInfo> {
public:
    explicit CabinetItemsIterator(std::vector<CabinetInfo> items) : m_items(std::move(items)) {}
    bool Next(CabinetInfo& item) override {
        if (m_next >= m_items.size()) return false;
        item = m_items[m_next++];
        return true;
    }

private:
    std::vector<CabinetInfo> m_items;
    size_t m_next = 0;
};

class LocationTextIterator : public IForwardIterator<std::string> {
public:
    explicit LocationTextIterator(std::vector<std::string> items) : m_items(std::move(items)) {}
    bool Next(std::string& item) override {
        if (m_next >= m_items.size()) return false;
        item = m_items[m_next++];
        return true;
    }

private:
    std::vector<std::string> m_items;
    size_t m_next = 0;
};

// A damaged or unreadable table is named in the failure.
template <typename Body>
decltype(auto) RunOnCabinetTable(const char* table, Body&& body) {
    try {
        return body();
    } catch (const BackupRegisterConsistencyException&) {
        throw;
    } catch (const Exception& failure) {
        throw Exception(std::string("Cabinet table \"") + table + "\": " + failure.what(), failure.Code());
    } catch (const std::exception& failure) {
        throw Exception(std::string("Cabinet table \"") + table + "\": " + failure.what(), 101);
    }
}

}  // namespace

CabinetPersistencyCodeBase::CabinetPersistencyCodeBase(CodeBaseDatabase& database)
    : m_cabinets(database.CreateTable("c")), m_locations(database.CreateTable("cl")) {}

CabinetPersistencyCodeBase::~CabinetPersistencyCodeBase() = default;

void CabinetPersistencyCodeBase::EnsureOpen() {
    // Each table is checked and opened separately, so if "cl" fails to open, "c" stays open and
    // the next call retries only "cl".
    if (!m_cabinets->IsOpen()) {
        RunOnCabinetTable("c", [&] { m_cabinets->OpenTable(CabinetTableStructure(), CodeBaseOpenMode::ReadWrite); });
    }
    if (!m_locations->IsOpen()) {
        RunOnCabinetTable("cl", [&] {
            m_locations->OpenTable(CabinetLocationTableStructure(), CodeBaseOpenMode::ReadWrite);
        });
    }
}

void CabinetPersistencyCodeBase::SeekCabinet(int32_t id) {
    if (!SeekInteger(*m_cabinets, "Id_tag", id)) ThrowMissingCabinet(id);
}

CabinetInfo CabinetPersistencyCodeBase::ReadCabinet() {
    // The location is left for the caller, because it needs a lookup in "cl".
    CabinetInfo cabinet{OptionalValue<int32_t>(m_cabinets->GetInt32(kCabId))};
    cabinet.BlockType = BlockType::Enum(m_cabinets->GetInt32(kCabBlockType));
    cabinet.Size = m_cabinets->GetDoubleAsInt64(kCabSize);
    cabinet.Timestamp = m_cabinets->GetDoubleAsInt64(kCabTimestamp);
    // Flags are masked on both read and write, so unknown bits in the file are dropped here and
    // are not written back by WriteCabinetFields.
    cabinet.Flags = CabinetFlagSet::FromRaw(uint32_t(m_cabinets->GetInt32(kCabFlags)) & kCabinetFlagBits);
    const int32_t session = m_cabinets->GetInt32(kCabSessionId);
    // A stored 0 means there is no session, matching the 0 written for an absent SessionId at the
    // end of WriteCabinetFields.
    if (session != 0) cabinet.SessionId = session;
    return cabinet;
}

void CabinetPersistencyCodeBase::WriteCabinetFields(const CabinetInfo& cabinet) {
    m_cabinets->SetInt32(kCabId, cabinet.Id.Value());
    m_cabinets->SetInt32(kCabBlockType, int32_t(cabinet.BlockType));
    m_cabinets->SetDouble(kCabSize, double(cabinet.Size));
    m_cabinets->SetDouble(kCabTimestamp, double(cabinet.Timestamp));
    m_cabinets->SetInt32(kCabFlags, int32_t(cabinet.Flags.ToRaw() & kCabinetFlagBits));
    m_cabinets->SetInt32(kCabSessionId, cabinet.SessionId.IsPresent() ? cabinet.SessionId.Value() : 0);
}

// Walks "cl" in stored order and skips deleted records; if two live records share an id, the later
// one wins the map slot.
std::map<int32_t, std::string> CabinetPersistencyCodeBase::ReadLocations() {
    return RunOnCabinetTable("cl", [&] {
        std::map<int32_t, std::string> locations;
        m_locations->SelectTag("");
        for (bool found = m_locations->Top(); found; found = m_locations->Skip(1)) {
            if (m_locations->IsDeleted()) continue;
            locations[m_locations->GetInt32(kLocId)] = m_locations->GetString(kLocText);
        }
        return locations;
    });
}

// Returns 0 for an absent or unspecified location. Otherwise it scans every location in ascending
// id and returns the first exact match. For example, with {1:"A", 2:"B"}, the text "B" gives 2 and
// nothing is appended, while an unseen text gets a new record whose id comes from GetNextId.
int32_t CabinetPersistencyCodeBase::LocationIdOf(const CabinetInfo& cabinet) {
    if (!cabinet.Location.IsPresent() || !cabinet.Location.Value().IsSpecified()) return 0;
    const std::string& text = cabinet.Location.Value().Get();
    for (const auto& [id, known] : ReadLocations()) {
        if (known == text) return id;
    }
    return RunOnCabinetTable("cl", [&] {
        const int32_t id = m_locations->GetNextId(kLocId);
        auto append = m_locations->BeginAppend(TableRecordRef{id, false});
        m_locations->SetInt32(kLocId, id);
        m_locations->SetString(kLocText, text);
        append->Commit();
        return id;
    });
}

// The locations are read once up front, so each cabinet's text is a map lookup rather than another
// pass over "cl". A LocationId of 0, an unknown id or an empty text leaves Location absent.
std::vector<CabinetInfo> CabinetPersistencyCodeBase::ReadAllCabinets(bool actualOnly) {
    EnsureOpen();
    const auto locations = ReadLocations();
    return RunOnCabinetTable("c", [&] {
        std::vector<CabinetInfo> cabinets;
        m_cabinets->SelectTag("");
        for (bool found = m_cabinets->Top(); found; found = m_cabinets->Skip(1)) {
            if (m_cabinets->IsDeleted()) continue;
            CabinetInfo cabinet = ReadCabinet();
            if (actualOnly && cabinet.Flags.Test(CabinetFlags::ToBeCleaned)) continue;
            const auto location = locations.find(m_cabinets->GetInt32(kCabLocationId));
            if (location != locations.end() && !location->second.empty()) cabinet.Location = location->second;
            cabinets.push_back(std::move(cabinet));
        }
        return cabinets;
    });
}

void CabinetPersistencyCodeBase::CreateCabinet(const CabinetInfo& cabinet) {
    EnsureOpen();
    // Checked before LocationIdOf, so a rejected cabinet adds no location record.
    if (!cabinet.Id.IsPresent()) throw Exception("A cabinet without an identifier cannot be stored", 101);
    const int32_t locationId = LocationIdOf(cabinet);
    RunOnCabinetTable("c", [&] {
        // Append failures are first handled by RunPersistencyOperation, then prefixed with the
        // table name by the outer wrapper.
        RunPersistencyOperation([&] {
            auto append = m_cabinets->BeginAppend(TableRecordRef{cabinet.Id.Value(), false});
            WriteCabinetFields(cabinet);
            m_cabinets->SetInt32(kCabLocationId, locationId);
            append->Commit();
        });
    });
}

// Every stored field, including flags and session, is rewritten from the argument; an unknown id
// throws from SeekCabinet before any edit begins.
void CabinetPersistencyCodeBase::UpdateCabinetInfo(const CabinetInfo& cabinet) {
    EnsureOpen();
    const int32_t locationId = LocationIdOf(cabinet);
    RunOnCabinetTable("c", [&] {
        SeekCabinet(cabinet.Id.Value());
        auto modify = m_cabinets->BeginModify(TableRecordRef{cabinet.Id.Value(), false});
        WriteCabinetFields(cabinet);
        m_cabinets->SetInt32(kCabLocationId, locationId);
        modify->Commit();
    });
}

bool CabinetPersistencyCodeBase::CabinetExists(int32_t id) {
    EnsureOpen();
    return RunOnCabinetTable("c", [&] { return SeekInteger(*m_cabinets, "Id_tag", id); });
}

CabinetInfo CabinetPersistencyCodeBase::GetCabinetInfo(int32_t id) {
    EnsureOpen();
    int32_t locationId = 0;
    CabinetInfo cabinet = RunOnCabinetTable("c", [&] {
        SeekCabinet(id);
        locationId = m_cabinets->GetInt32(kCabLocationId);
        return ReadCabinet();
    });
    // Cabinets with no location skip the pass over "cl".
    if (locationId != 0) {
        const auto locations = ReadLocations();
        const auto found = locations.find(locationId);
        if (found != locations.end() && !found->second.empty()) cabinet.Location = found->second;
    }
    return cabinet;
}

// Built from a full snapshot, so changes made while iterating are not seen.
std::unique_ptr<IForwardIterator<CabinetInfo>> CabinetPersistencyCodeBase::EnumerateAllCabinets() {
    return std::make_unique<CabinetItemsIterator>(ReadAllCabinets(false));
}

// Leaves out cabinets flagged ToBeCleaned.
std::unique_ptr<IForwardIterator<CabinetInfo>> CabinetPersistencyCodeBase::EnumerateActualCabinets() {
    return std::make_unique<CabinetItemsIterator>(ReadAllCabinets(true));
}

void CabinetPersistencyCodeBase::DeleteCabinetInfo(int32_t id) {
    EnsureOpen();
    RunOnCabinetTable("c", [&] {
        SeekCabinet(id);
        // The reading loops skip records for which IsDeleted is true.
        m_cabinets->BeginDelete(TableRecordRef{id, false})->Commit();
    });
}

// Only Flags is rewritten. For example, if Present is stored, SetCabinetToBeCleaned(id, true)
// keeps Present and adds ToBeCleaned. The bits are masked on read, so the result holds only known
// bits.
void CabinetPersistencyCodeBase::ModifyFlag(int32_t id, CabinetFlags::Enum flag, bool value) {
    EnsureOpen();
    RunOnCabinetTable("c", [&] {
        SeekCabinet(id);
        const CabinetFlagSet flags =
            CabinetFlagSet::FromRaw(uint32_t(m_cabinets->GetInt32(kCabFlags)) & kCabinetFlagBits);
        auto modify = m_cabinets->BeginModify(TableRecordRef{id, false});
        m_cabinets->SetInt32(kCabFlags, int32_t(CabinetFlagSet(flags).Set(flag, value).ToRaw()));
        modify->Commit();
    });
}

void CabinetPersistencyCodeBase::SetCabinetPresent(int32_t id, bool present) {
    ModifyFlag(id, CabinetFlags::Present, present);
}

void CabinetPersistencyCodeBase::SetCabinetToBeCleaned(int32_t id, bool toBeCleaned) {
    ModifyFlag(id, CabinetFlags::ToBeCleaned, toBeCleaned);
}

// An empty text leaves the probe without a Location, so LocationIdOf gives 0 and the link is
// cleared; the "cl" record itself stays. DeleteCabinetLocation relies on this.
void CabinetPersistencyCodeBase::UpdateCabinetLocation(int32_t id, const std::string& location) {
    EnsureOpen();
    CabinetInfo probe;
    if (!location.empty()) probe.Location = location;
    const int32_t locationId = LocationIdOf(probe);
    RunOnCabinetTable("c", [&] {
        SeekCabinet(id);
        auto modify = m_cabinets->BeginModify(TableRecordRef{id, false});
        m_cabinets->SetInt32(kCabLocationId, locationId);
        modify->Commit();
    });
}

void CabinetPersistencyCodeBase::DeleteCabinetLocation(int32_t id) { UpdateCabinetLocation(id, std::string()); }

void CabinetPersistencyCodeBase::FlushCabinetMetaData() {
    EnsureOpen();
    RunOnCabinetTable("c", [&] { m_cabinets->Flush(); });
    RunOnCabinetTable("cl", [&] { m_locations->Flush(); });
}

// Only "c" is packed, so "cl" keeps its records, including texts no cabinet refers to any more.
void CabinetPersistencyCodeBase::PackCabinets() {
    EnsureOpen();
    RunOnCabinetTable("c", [&] { m_cabinets->Pack(); });
}

// Empty texts are dropped, and the rest come in ascending location id.
std::unique_ptr<IForwardIterator<std::string>> CabinetPersistencyCodeBase::GetLocations() {
    EnsureOpen();
    std::vector<std::string> texts;
    for (auto& [id, text] : ReadLocations()) {
        if (!text.empty()) texts.push_back(std::move(text));
    }
    return std::make_unique<LocationTextIterator>(std::move(texts));
}
