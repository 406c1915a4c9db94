/*
 * Serves cabinet records from the restore client through a sorted cache guarded by a mutex. Each
 * enumeration and each location query first refills the cache from the client. A lookup by id
 * searches the cache and refills it only on a miss, then searches again. Enumerations hand out
 * iterators over a copy of the cache, so later reloads do not disturb them, and the cabinet
 * iterator can pass over cabinets by flag bits. Every write operation throws a
 * NotImplementedException that names the method.
 */
#include "storage/livebr/CabinetPersistencyLiveBR.h"

#include <algorithm>
#include <climits>
#include <set>

#include "core/config/NotImplementedException.h"
#include "core/logging/LogRecord.h"
#include "persistency/codebase/BackupRegisterConsistencyException.h"

namespace {

// Cabinets without an Id sort last.
int32_t LiveSortKey(const CabinetInfo& cabinet) { return cabinet.Id.IsPresent() ? cabinet.Id.Value() : INT32_MAX; }

// Strict weak order for std::sort and std::lower_bound: cabinets compare by Id, and those without
// one are grouped at INT32_MAX, so SearchCache can binary search the cache by key.
bool LiveCabinetOrder(const CabinetInfo& a, const CabinetInfo& b) { return LiveSortKey(a) < LiveSortKey(b); }

// Owns its own copy of the items, so it stays valid after the cache is cleared or refilled. The
// flag mask applies only when T is CabinetInfo; for strings it is ignored.
template <typename T>
class LiveCopyIterator : public IForwardIterator<T> {
public:
    LiveCopyIterator(std::vector<T> items, uint32_t skippedFlags) : m_items(std::move(items)), m_skipped(skippedFlags) {}
    bool Next(T& item) override {
        while (m_next < m_items.size()) {
            const T& candidate = m_items[m_next++];
            if constexpr (std::is_same_v<T, CabinetInfo>) {
                // A cabinet is skipped when any of its raw flag bits is also set in the mask. With
                // mask 0x30, raw flags 0x10 or 0x20 skip it and 0x01 does not; mask 0 skips
                // nothing.
                if ((candidate.Flags.ToRaw() & m_skipped) != 0) continue;
            }
            item = candidate;
            return true;
        }
        return false;
    }

private:
    std::vector<T> m_items;
    uint32_t m_skipped;
    size_t m_next = 0;
};

[[noreturn]] void ThrowLiveNotImplemented(const char* operation) {
    throw NotImplementedException(std::string("CabinetPersistencyLiveBR::") + operation);
}

// Renders the six low flag bits, highest first: raw flags 0x21 give "100001". Higher bits are not
// shown.
std::string LiveFlagBits(const CabinetFlagSet& flags) {
    std::string bits;
    for (int bit = 5; bit >= 0; --bit) bits += (flags.ToRaw() >> bit) & 1u ? '1' : '0';
    return bits;
}

}  // namespace

// Callers hold m_mutex. A null iterator from the client leaves the cache empty rather than
// failing. Sorting restores the order that SearchCache's binary search relies on.
void CabinetPersistencyLiveBR::ReloadCache() {
    m_cache.clear();
    auto iterator = m_client->EnumerateCabinets(IRestoreServiceManager::Range());
    if (iterator) {
        CabinetInfo cabinet;
        while (iterator->Next(cabinet)) m_cache.push_back(cabinet);
    }
    std::sort(m_cache.begin(), m_cache.end(), LiveCabinetOrder);
}

std::optional<CabinetInfo> CabinetPersistencyLiveBR::SearchCache(int32_t id) const {
    auto found = std::lower_bound(m_cache.begin(), m_cache.end(), id,
                                  [](const CabinetInfo& c, int32_t key) { return LiveSortKey(c) < key; });
    // Cabinets without an Id share the key INT32_MAX, so a lookup for INT32_MAX walks past them
    // and returns only a cabinet that really has that Id.
    for (; found != m_cache.end() && LiveSortKey(*found) == id; ++found) {
        if (found->Id.IsPresent()) return *found;
    }
    return std::nullopt;
}

// A miss reloads the whole cache from the client before the second search, so each lookup of an
// absent id costs a full enumeration.
std::optional<CabinetInfo> CabinetPersistencyLiveBR::FindCabinet(int32_t id) {
    auto found = SearchCache(id);
    if (found) return found;
    ReloadCache();
    return SearchCache(id);
}

bool CabinetPersistencyLiveBR::CabinetExists(int32_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindCabinet(id).has_value();
}

CabinetInfo CabinetPersistencyLiveBR::GetCabinetInfo(int32_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = FindCabinet(id);
    if (!found) ThrowMissingCabinet(id);
    return *found;
}

std::unique_ptr<IForwardIterator<CabinetInfo>> CabinetPersistencyLiveBR::EnumerateAllCabinets() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ReloadCache();
    // The iterator gets a copy of the freshly reloaded cache with mask 0, so every cabinet comes
    // out, in Id order.
    return std::make_unique<LiveCopyIterator<CabinetInfo>>(m_cache, 0);
}

std::unique_ptr<IForwardIterator<CabinetInfo>> CabinetPersistencyLiveBR::EnumerateActualCabinets() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ReloadCache();
    return std::make_unique<LiveCopyIterator<CabinetInfo>>(m_cache, 0x30);
}

std::unique_ptr<IForwardIterator<std::string>> CabinetPersistencyLiveBR::GetLocations() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ReloadCache();
    // The std::set drops repeated locations and orders the rest, so each text is returned once.
    std::set<std::string> texts;
    for (const auto& cabinet : m_cache) {
        if (cabinet.Location.IsPresent() && cabinet.Location.Value().IsSpecified()) {
            texts.insert(cabinet.Location.Value().Get());
            continue;
        }
        // A missing Id or SessionId is printed as 0 in this warning.
        LogRecordStart(LogLevel::Warning)
            << "[CabinetPersistencyLiveBR] [GetLocations] Cabinet's location isn't specified. Cabinet #"
            << (cabinet.Id.IsPresent() ? cabinet.Id.Value() : 0) << ", BlockType = "
            << BlockTypeToString(cabinet.BlockType) << ", Size = " << cabinet.Size
            << ", Timestamp = " << cabinet.Timestamp << ", Flags = " << LiveFlagBits(cabinet.Flags)
            << ", SessionId = " << (cabinet.SessionId.IsPresent() ? cabinet.SessionId.Value() : 0);
    }
    return std::make_unique<LiveCopyIterator<std::string>>(std::vector<std::string>(texts.begin(), texts.end()), 0);
}

// Each write operation throws before touching the cache, so the cache changes only through
// ReloadCache.
void CabinetPersistencyLiveBR::CreateCabinet(const CabinetInfo&) { ThrowLiveNotImplemented("CreateCabinet"); }
void CabinetPersistencyLiveBR::UpdateCabinetInfo(const CabinetInfo&) { ThrowLiveNotImplemented("UpdateCabinetInfo"); }
void CabinetPersistencyLiveBR::DeleteCabinetInfo(int32_t) { ThrowLiveNotImplemented("DeleteCabinetInfo"); }
void CabinetPersistencyLiveBR::SetCabinetPresent(int32_t, bool) { ThrowLiveNotImplemented("SetCabinetPresent"); }
void CabinetPersistencyLiveBR::SetCabinetToBeCleaned(int32_t, bool) {
    ThrowLiveNotImplemented("SetCabinetToBeCleaned");
}
void CabinetPersistencyLiveBR::UpdateCabinetLocation(int32_t, const std::string&) {
    ThrowLiveNotImplemented("UpdateCabinetLocation");
}
void CabinetPersistencyLiveBR::DeleteCabinetLocation(int32_t) { ThrowLiveNotImplemented("DeleteCabinetLocation"); }
void CabinetPersistencyLiveBR::FlushCabinetMetaData() { ThrowLiveNotImplemented("FlushCabinetMetaData"); }
void CabinetPersistencyLiveBR::PackCabinets() { ThrowLiveNotImplemented("PackCabinets"); }
