/*
 * Copies current statistics from a source persistency into the SQL target as a merge of two
 * ordered streams: the common-statistics stream drives, and for each installation it yields, the
 * plugin stream is advanced over the records with the same token and installation ID. Both
 * migrators read into a fixed vector of slots, write it with one bulk call when it is full, and
 * write any partly filled rest record by record at Finish. Records whose token fails the GUID
 * pattern, and plugin records without a matching common record, go to a dropped list instead of
 * the target, and each non-empty list becomes one warning. Start must come before the stepping
 * calls and Finish after them, because OnStart opens the enumerators and OnFinish flushes the
 * tail.
 */
#include "commands/database/migration/AccountStatisticsMigrators.h"

#include <exception>
#include <optional>
#include <regex>

#include "model/DataSource.h"
#include "model/StatisticsEnumerations.h"
#include "model/StatisticsValues.h"

namespace {

// Slot count per bulk write, tied to the SQL target's bulk size, so a full vector of slots is
// exactly one AddCommonStatisticsBulk or AddPluginStatisticsBulk call.
constexpr size_t kCurrentStatisticsBatch = AccountStatisticsPersistencySql::BulkInsertCollectionSize;

// Byte order, token first: the order of both CodeBase streams.
int CompareCurrentStatisticsKeys(const std::string& token, const std::string& installationId, const std::string& otherToken,
                          const std::string& otherInstallationId) {
    const int byToken = token.compare(otherToken);
    // Normalised to -1 or 1, so callers only need to test the sign.
    if (byToken != 0) return byToken < 0 ? -1 : 1;
    // The compare works on bytes, so under the same token installation "10" sorts before "2"
    // because '1' < '2' decides; ("t","2") against ("t","10") gives 1.
    const int byInstallation = installationId.compare(otherInstallationId);
    return byInstallation < 0 ? -1 : (byInstallation > 0 ? 1 : 0);
}

const std::regex& CurrentStatisticsTokenPattern() {
    // Built once on first use and shared. It accepts only the 8-4-4-4-12 hexadecimal grouping, in
    // either letter case, with nothing before or after it.
    static const std::regex pattern(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$", std::regex::ECMAScript);
    return pattern;
}

// A text that is no GUID may be a mistyped credential: only its length is
// shown.
std::string DroppedCurrentStatisticsTokenText(const std::string& token) {
    if (std::regex_match(token, CurrentStatisticsTokenPattern())) return "Token is " + token;
    // Example: a 20-character text that is not a GUID gives "A token of 20 characters that is no
    // GUID text".
    return "A token of " + std::to_string(token.size()) + " characters that is no GUID text";
}

}  // namespace

CommonStatisticsMigrator::CommonStatisticsMigrator(IAccountStatisticsPersistency& source,
                                                   AccountStatisticsPersistencySql& target)
    : MigrationProgressTracker("CommonStatistics"),
      m_source(source),
      m_target(target),
      m_tokenPattern(CurrentStatisticsTokenPattern()),
      m_slots(kCurrentStatisticsBatch),
      m_dropped(Name()) {}

void CommonStatisticsMigrator::OnStart() {
    m_enumerator = m_source.EnumerateCommonStatistics();
    m_count = 0;
}

bool CommonStatisticsMigrator::MigrateNextAccount(std::string& token, std::string& installationId) {
    // Once the stream is exhausted the enumerator is reset, so later calls return false without
    // touching the source.
    if (!m_enumerator) return false;
    // Each record is read straight into the next free slot. A dropped record is overwritten by the
    // following read, because m_count does not move.
    CommonStatisticsRecord& slot = m_slots[m_count];
    try {
        for (;;) {
            if (!m_enumerator->Next(slot.Token, slot.InstallationId, slot.Bookkeeping)) {
                m_enumerator.reset();
                return false;
            }
            if (std::regex_match(slot.Token, m_tokenPattern)) break;
            // Neither written nor counted as migrated, but not silently
            // lost either.
            m_dropped.Add(m_enumerator->RecordNumber(), DroppedCurrentStatisticsTokenText(slot.Token) + ", installation ID is " +
                                      slot.InstallationId);
        }
        // Cleared first so that values from the slot's previous occupant do not carry over into
        // this record.
        slot.Values.Clear();
        m_enumerator->ReadValues(slot.Values);
        AccountStatisticsHelper(slot.Values, slot.Token, slot.InstallationId);
        ++m_count;
        if (m_count == kCurrentStatisticsBatch) {
            // Emptied first: a failed batch is not written again at Finish.
            m_count = 0;
            m_target.AddCommonStatisticsBulk(m_slots);
        }
    } catch (const std::exception& error) {
        // Reports the key of the record being read, then passes the exception on, which ends the
        // whole migration loop.
        ReportError("Token is " + slot.Token + ", installation ID is " + slot.InstallationId +
                    ". Error reason: " + error.what());
        throw;
    }
    // Counted only after success; dropped records never reach this point.
    CountRecord();
    // The key goes back to the caller so the plugin migrator can advance to the same installation.
    token = slot.Token;
    installationId = slot.InstallationId;
    return true;
}

void CommonStatisticsMigrator::OnFinish() {
    // Tail: if 37 records remain after the last full batch, these 37 are written one by one
    // through UpdateCommonStatistics.
    const size_t filled = m_count;
    m_count = 0;
    for (size_t i = 0; i < filled; ++i) {
        const CommonStatisticsRecord& slot = m_slots[i];
        m_target.UpdateCommonStatistics(slot.Token, slot.InstallationId, slot.Bookkeeping, slot.Values, nullptr,
                                        nullptr);
    }
    m_enumerator.reset();
}

PluginStatisticsMigrator::PluginStatisticsMigrator(IAccountStatisticsPersistency& source,
                                                   AccountStatisticsPersistencySql& target)
    : MigrationProgressTracker("PluginStatistics"),
      m_source(source),
      m_target(target),
      m_slots(kCurrentStatisticsBatch),
      m_dropped(Name()) {}

void PluginStatisticsMigrator::OnStart() {
    m_enumerator = m_source.EnumeratePluginStatistics();
    m_count = 0;
    // m_pending marks that the current slot already holds a record read ahead, whose key lies
    // beyond the installation last asked for.
    m_pending = false;
}

void PluginStatisticsMigrator::MigrateAccount(const std::string& token, const std::string& installationId) {
    // Merge step: records sorting before the key are dropped, equal ones are taken, and the first
    // one after it stays in its slot for the next call. Example: asked for ("t","2") with the
    // stream ("t","1"), ("t","2"), ("t","3"), the first is dropped, the second buffered and the
    // third left pending.
    while (m_enumerator) {
        PluginStatisticsRecord& slot = m_slots[m_count];
        try {
            // With a pending record the read is skipped, because the slot already holds it.
            if (!m_pending &&
                !m_enumerator->Next(slot.Token, slot.InstallationId, slot.StatisticsType, slot.Plugin,
                                    slot.Bookkeeping)) {
                m_enumerator.reset();
                return;
            }
            const int order = CompareCurrentStatisticsKeys(slot.Token, slot.InstallationId, token, installationId);
            if (order > 0) {
                m_pending = true;
                return;
            }
            m_pending = false;
            if (order < 0) {
                DropRecord(slot);
                continue;
            }
            slot.Values.Clear();
            m_enumerator->ReadValues(slot.Values);
            ++m_count;
            // Slots are reused from 0 after the bulk write, so a record read ahead afterwards
            // lands in slot 0.
            if (m_count == kCurrentStatisticsBatch) {
                m_count = 0;
                m_target.AddPluginStatisticsBulk(m_slots);
            }
        } catch (const std::exception& error) {
            // The error names the installation asked for, together with the statistics type and
            // plugin of the slot.
            ReportError("Token is " + token + ", installation ID is " + installationId + ", statistics type is " +
                        StatisticsTypeToString(slot.StatisticsType) + ", plugin is " +
                        DataSourceToPluginName(slot.Plugin) + ". Error reason: " + error.what());
            throw;
        }
        // Counts only taken records; dropped ones leave through continue before this point.
        CountRecord();
    }
}

void PluginStatisticsMigrator::DropRecord(const PluginStatisticsRecord& record) {
    // An installation without common statistics: nothing to attach the
    // record to. Said, and counted, not hidden. The record is the one the
    // enumerator returned last.
    m_dropped.Add(m_enumerator->RecordNumber(), DroppedCurrentStatisticsTokenText(record.Token) + ", installation ID is " +
                              record.InstallationId + ", statistics type is " +
                              StatisticsTypeToString(record.StatisticsType) + ", plugin is " +
                              DataSourceToPluginName(record.Plugin) + ": the installation has no common statistics");
}

void PluginStatisticsMigrator::OnFinish() {
    const size_t filled = m_count;
    std::optional<PluginStatisticsRecord> pending;
    // The pending record sits in the slot right after the filled ones; it is copied out before the
    // counters are reset.
    if (m_enumerator && m_pending) pending = m_slots[filled];
    m_count = 0;
    m_pending = false;
    for (size_t i = 0; i < filled; ++i) {
        const PluginStatisticsRecord& slot = m_slots[i];
        m_target.UpdatePluginStatistics(slot.Token, slot.InstallationId, slot.StatisticsType, slot.Bookkeeping,
                                        {{slot.Plugin, slot.Values}}, nullptr, nullptr);
    }
    // Records after the last installation with common statistics belong to
    // none either.
    if (pending) DropRecord(*pending);
    PluginStatisticsRecord rest;
    // Everything the stream still holds has a key after the last installation with common
    // statistics, so each remaining record is dropped.
    while (m_enumerator &&
           m_enumerator->Next(rest.Token, rest.InstallationId, rest.StatisticsType, rest.Plugin, rest.Bookkeeping)) {
        DropRecord(rest);
    }
    m_enumerator.reset();
}

// Both migrators share one source. The common stream is stepped, and each key it yields goes to
// the plugin migrator before the next step, which keeps the two ordered streams in step.
void MigrateAccountStatistics(IAccountStatisticsPersistency& source, AccountStatisticsPersistencySql& target) {
    CommonStatisticsMigrator common(source, target);
    PluginStatisticsMigrator plugins(source, target);
    common.Start();
    plugins.Start();
    std::string token;
    std::string installationId;
    while (common.MigrateNextAccount(token, installationId)) plugins.MigrateAccount(token, installationId);
    // Common finishes first, so its unbatched tail is written before the plugin tail and before
    // the plugin stream's remaining drops.
    common.Finish();
    plugins.Finish();
    const DroppedRecordList& commonDropped = common.Dropped();
    // A warning is issued only when something was dropped; the count heads the list's summary.
    if (commonDropped.Count() > 0) {
        common.ReportWarning(
            commonDropped.Summary(std::to_string(commonDropped.Count()) + " records without a GUID token were dropped"));
    }
    const DroppedRecordList& pluginDropped = plugins.Dropped();
    if (pluginDropped.Count() > 0) {
        plugins.ReportWarning(pluginDropped.Summary(std::to_string(pluginDropped.Count()) +
                                                    " records of installations without common statistics were dropped"));
    }
}
