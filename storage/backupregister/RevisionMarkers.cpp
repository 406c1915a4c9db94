/*
 * Keeps a storage's revision as a marker entry in a catalog folder, named by the number in
 * decimal. On the first GetRevision or ChangeRevision, RevisionManager lists the folder once under
 * its mutex and takes the highest numeric name as the current revision and marker. ChangeRevision
 * passes the old number and its exact marker name to RevisionHelper::ChangeRevisionMarker, which
 * renames that marker to the new number's text. The cached revision and marker move on only after
 * that call returns, so a failed change leaves them as they were.
 */
#include "storage/backupregister/RevisionMarkers.h"

#include <charconv>
#include <exception>

#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogRetries.h"

namespace {

// A whole signed decimal number, an optional sign in front, nothing else.
bool ParseMarkerNumber(const std::string& text, int64_t& value) {
    // from_chars accepts a minus but not a plus, so one leading plus is skipped by hand, and a
    // lone plus or a second plus is refused. The whole text must be consumed and must fit in
    // int64_t: "+7" and "007" give 7, while "7a" and "" give false.
    if (text.empty()) return false;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    if (begin == end || *begin == '+') return false;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop == end;
}

// Gives up to the first ten names of a fresh listing, each in quotes and joined by commas, with
// "..." after them when there are more. It is used only for a warning and may itself throw.
std::string ListedNames(SynchronizationLegacy::ICatalog& catalog, uint64_t attempts) {
    const std::vector<FileInfo> entries = SynchronizationLegacy::ListCatalogFolderWithRetries(catalog, attempts);
    std::string text;
    for (size_t i = 0; i < entries.size() && i < 10; ++i) {
        if (i != 0) text += ", ";
        text += "\"" + entries[i].Name + "\"";
    }
    if (entries.size() > 10) text += "...";
    return text;
}

}  // namespace

namespace RevisionHelper {

std::string RevisionNumberText(uint64_t revision) { return std::to_string(revision); }

void ChangeRevisionMarker(SynchronizationLegacy::ICatalog& catalog, uint64_t from, const std::string& fromMarker,
                          uint64_t to, uint64_t attempts, const std::string& storageName,
                          const std::string& storageLabel) {
    const std::string f = RevisionNumberText(from);
    const std::string t = RevisionNumberText(to);
    // When no marker is known (fromMarker is empty), the decimal text of from is the name to
    // rename; from 0 this is "0".
    const std::string source = fromMarker.empty() ? f : fromMarker;
    const std::string failureText = "Failed to change revision number from " + f + " to " + t + " for storage \"" +
                                    storageName + "\" / \"" + storageLabel + "\".";
    const std::string logStart = "[RevisionHelper] [" + storageName + "] Failed to change revision number from " + f +
                                 " to " + t + ". ";
    try {
        try {
            // A rename is also done when the number stays the same but the marker is not in its
            // plain form: "007" for 7 becomes "7". When nothing changes, the marker must still
            // exist, and if it is missing this raises the same not-found error that a failed
            // rename would.
            if (from != to || source != t) {
                SynchronizationLegacy::RenameMarkerWithRetries(catalog, source, t, attempts);
            } else if (!SynchronizationLegacy::CatalogFileExistsWithRetries(catalog, t, attempts)) {
                throw ResourceNotFoundException("Marker " + t + " does not exist");
            }
        } catch (const ResourceNotFoundException& missing) {
            // From 0 there was no marker to rename, so the new one is created. Any error from that
            // creation is raised inside this handler and reaches the outer handlers below.
            if (from == 0) {
                SynchronizationLegacy::CreateMarkerWithRetries(catalog, t, attempts);
                return;
            }
            // The listing is only for the log. If it fails too, the warning is written without
            // names and the revision error is still thrown.
            try {
                const std::string names = ListedNames(catalog, attempts);
                LogRecordStart(LogLevel::Warning) << logStart << "Expected revision is missing in server list: "
                                                  << names << ". Error: " << missing.what() << ".";
            } catch (const std::exception&) {
                LogRecordStart(LogLevel::Warning) << logStart << "Expected revision is missing on server. Error: "
                                                  << missing.what() << ".";
            }
            throw StorageRevisionException(failureText);
        }
    } catch (const UnauthorizedException&) {
        throw;
    } catch (const NoConnectionException&) {
        throw;
    } catch (const StorageRevisionException&) {
        throw;
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << logStart << "Error: " << failure.what() << ".";
        throw StorageRevisionException(failureText);
    }
}

}  // namespace RevisionHelper

RevisionManager::RevisionManager(SynchronizationLegacy::CatalogPtr catalog, std::string storageName,
                                 uint64_t attempts)
    : m_catalog(std::move(catalog)), m_attempts(attempts), m_storageName(std::move(storageName)) {}

// Callers hold m_mutex, and the listing is read only once per manager.
void RevisionManager::Initialize() {
    if (m_initialized) return;
    const std::vector<FileInfo> entries = SynchronizationLegacy::ListCatalogFolderWithRetries(*m_catalog, m_attempts);
    bool found = false;
    int64_t best = 0;
    const FileInfo* winner = nullptr;
    for (const FileInfo& entry : entries) {
        int64_t value = 0;
        // Revisions are counted from 1; a negative name is no revision.
        if (!ParseMarkerNumber(entry.Name, value) || value < 0) continue;
        // Because of >=, when two names carry the same number (say "7" and "007"), the later
        // listed one becomes the marker.
        if (!found || value >= best) {
            best = value;
            winner = &entry;
            found = true;
        }
    }
    // A folder with the winning name is replaced by a plain marker of the same name. Only the
    // winner is checked.
    if (winner != nullptr && winner->IsDirectory) {
        SynchronizationLegacy::RemoveFolderWithRetries(*m_catalog, winner->Name, m_attempts);
        SynchronizationLegacy::CreateMarkerWithRetries(*m_catalog, winner->Name, m_attempts);
    }
    // With no numeric entry, the revision is 0 and the marker is empty, so the first change tries
    // to rename "0" and then creates the new marker.
    m_currentRevision = found ? uint64_t(best) : 0;
    m_currentMarker = winner != nullptr ? winner->Name : std::string();
    m_initialized = true;
    LogRecordStart(LogLevel::Debug) << "[RevisionManager] [" << m_storageName
                                    << "] Initialization completed: storage revision is " << m_currentRevision << ".";
}

uint64_t RevisionManager::GetRevision() {
    std::lock_guard<std::mutex> guard(m_mutex);
    Initialize();
    return m_currentRevision;
}

void RevisionManager::ChangeRevision(uint64_t to) {
    // The largest value is reserved as unspecified and is reported through the assertion hook.
    if (to == kUnspecifiedRevision) QUINDLE_ASSERT_TEXT("!to.Unspecified()");
    std::lock_guard<std::mutex> guard(m_mutex);
    Initialize();
    const uint64_t from = m_currentRevision;
    RevisionHelper::ChangeRevisionMarker(*m_catalog, from, m_currentMarker, to, m_attempts, m_storageName,
                                         "Local storage");
    LogRecordStart(LogLevel::Debug) << "[RevisionManager] [" << m_storageName << "] Revision changed from " << from
                                    << " to " << to << ".";
    // Reached only when the helper has returned; the marker is now the plain decimal text.
    m_currentRevision = to;
    m_currentMarker = RevisionHelper::RevisionNumberText(to);
}
