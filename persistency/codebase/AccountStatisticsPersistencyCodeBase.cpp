/*
 * Keeps account statistics in four tables, current common and plugin statistics plus a history
 * table for each, all named with the suffix given at construction. Each operation that touches the
 * tables runs under the environment mutex and opens the tables it needs first. Updates find the
 * current record by token and installation id and may take over a record that has no installation.
 * On a day change, or for some modes and types, the Archive steps copy the record the current
 * table stands on into history. History lookups seek backwards in time with a descending timestamp
 * key, and the members that are not offered always throw.
 */
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"

#include <ctime>
#include <functional>
#include <mutex>
#include <vector>

#include "codebase/SearchKey.h"
#include "core/config/NotImplementedException.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "model/StatisticsFields.h"
#include "persistency/codebase/PersistencyFrame.h"
#include "persistency/codebase/StatisticsEnumeratorsCodeBase.h"
#include "persistency/codebase/StatisticsRecordMapping.h"
#include "persistency/codebase/StatisticsTables.h"

namespace {

// Class name passed to ThrowNotOffered by the members that are not offered.
const char kStatisticsClass[] = "AccountStatisticsPersistencyCodeBaseToBeInherited";

// Builds a binary search key from pairs, in order. A non-null text is appended at the width given
// as its value, and a null text appends the value itself as an integer. Example: {{&token, 50},
// {nullptr, 1}} yields the token at width 50 followed by the integer 1.
std::string StatisticsKey(std::initializer_list<std::pair<const std::string*, int32_t>> items) {
    SearchKey key = MakeSearchKey(IndexMode::Binary);
    for (const auto& [text, value] : items) {
        if (text != nullptr) {
            AppendTextToSearchKey(key, *text, static_cast<size_t>(value));
        } else {
            AppendIntegerToSearchKey(key, value, 10);
        }
    }
    return GetSearchKeyText(key);
}

// The time goes in as a descending integer after prefix, so one prefix's entries sort newest
// first, and a seek with time falls on entries no newer than time.
std::string DescendingTimeKey(const std::string& prefix, UnixTime time) {
    SearchKey key = MakeSearchKey(IndexMode::Binary);
    key.text = prefix;
    AppendDescendingIntegerToSearchKey(key, static_cast<int32_t>(static_cast<uint32_t>(time.Seconds())));
    return GetSearchKeyText(key);
}

// Record numbers of the records from the key on, in tag order, while the
// test holds. Collected first, so the records may then be changed.
std::vector<uint32_t> CollectStatisticsRecords(ICodeBaseTable& table, const char* tag, const std::string& key,
                                               const std::function<bool(const ICodeBaseTable&)>& test) {
    std::vector<uint32_t> records;
    table.SelectTag(tag);
    // Nothing is collected when the key has no exact match.
    if (!table.SeekExact(key)) {
        return records;
    }
    // The test runs before each record is kept, so the first record that fails ends the list. A
    // failed Skip, or a record number of 0 after a skip, also ends it.
    do {
        if (!test(table)) {
            break;
        }
        records.push_back(table.RecNo());
    } while (table.Skip(1) && table.RecNo() != 0);
    return records;
}

// An absent installation mode counts as 0. Only modes 0 and 4 let UpdateCommonStatistics take over
// a record without an installation, and only they let GetLatestCommonStatistics consider a record.
bool InstallationModeAdopts(const StatisticsValues& values) {
    const int64_t mode = values.Get(StatisticsField::InstallationMode).ToInt64OrDefault(0);
    return mode == 0 || mode == 4;
}

}  // namespace

// Compares calendar days in UTC by year and day of year. Example: 23:59:59 and 00:00:00 of the
// next day differ, while 00:10 and 23:50 of one day match.
bool IsSameStatisticsDay(UnixTime a, UnixTime b) {
    const time_t first = static_cast<time_t>(a.Seconds());
    const time_t second = static_cast<time_t>(b.Seconds());
    std::tm x{};
    std::tm y{};
    gmtime_r(&first, &x);
    gmtime_r(&second, &y);
    return x.tm_year == y.tm_year && x.tm_yday == y.tm_yday;
}

// Creates the four tables unopened, with names ending in suffix. m_flush is passed in the edit
// options only by the in-place rewrites of removed common records and of common history; every
// other edit passes true.
AccountStatisticsPersistencyCodeBaseToBeInherited::AccountStatisticsPersistencyCodeBaseToBeInherited(
    const CodeBaseTableFactory& factory, bool flush, const std::string& suffix)
    : m_environment(CreatePersistencyEnvironment()),
      m_common(factory.CreateTable(*m_environment, "common_stat" + suffix)),
      m_plugin(factory.CreateTable(*m_environment, "plugin_stat" + suffix)),
      m_commonHistory(factory.CreateTable(*m_environment, "common_stat_history" + suffix)),
      m_pluginHistory(factory.CreateTable(*m_environment, "plugin_stat_history" + suffix)),
      m_flush(flush) {}

// The tables are released in reverse order of creation, before the environment they live in is
// destroyed.
AccountStatisticsPersistencyCodeBaseToBeInherited::~AccountStatisticsPersistencyCodeBaseToBeInherited() {
    m_pluginHistory.reset();
    m_commonHistory.reset();
    m_plugin.reset();
    m_common.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

// Opens the two current tables read-write without conversion; each operation on them calls this
// first.
void AccountStatisticsPersistencyCodeBaseToBeInherited::EnsureCurrentOpen() {
    m_common->OpenTable(CommonStatisticsStructure(), CodeBaseOpenMode::ReadWrite);
    m_plugin->OpenTable(PluginStatisticsStructure(), CodeBaseOpenMode::ReadWrite);
}

// Opens the two history tables the same way; the Archive steps call it too, because they write
// history while the current tables are in use.
void AccountStatisticsPersistencyCodeBaseToBeInherited::EnsureHistoryOpen() {
    m_commonHistory->OpenTable(CommonStatisticsHistoryStructure(), CodeBaseOpenMode::ReadWrite);
    m_pluginHistory->OpenTable(PluginStatisticsHistoryStructure(), CodeBaseOpenMode::ReadWrite);
}

// Converts each table with its own fixed structure history under the environment mutex; the
// history argument is ignored.
void AccountStatisticsPersistencyCodeBaseToBeInherited::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        m_common->OpenTable(CommonStatisticsStructure(), CommonStatisticsHistory());
        m_commonHistory->OpenTable(CommonStatisticsHistoryStructure(), CommonStatisticsHistoryTableHistory());
        m_plugin->OpenTable(PluginStatisticsStructure(), PluginStatisticsHistory());
        m_pluginHistory->OpenTable(PluginStatisticsHistoryStructure(), PluginStatisticsHistoryTableHistory());
    });
}

// --- Archive steps ----------------------------------------------------------------

void AccountStatisticsPersistencyCodeBaseToBeInherited::ArchiveCommonStatistics(
    StatisticsBookkeeping* oldBookkeeping, StatisticsValues* oldValues) {
    // Copies the record m_common stands on into a new history record, so the caller must position
    // m_common first. The copied header and values are also handed out through the optional
    // pointers.
    EnsureHistoryOpen();
    std::string token;
    StatisticsBookkeeping header;
    ReadCommonStatisticsHeader(*m_common, token, header);
    if (oldBookkeeping != nullptr) {
        *oldBookkeeping = header;
    }
    StatisticsValues values;
    ReadCommonStatisticsValues(*m_common, values, false);
    if (oldValues != nullptr) {
        *oldValues = values;
    }
    // The history id comes from the history table, independent of the current record's id.
    const int32_t id = m_commonHistory->GetNextId(CommonStatisticsField::Id);
    auto append = m_commonHistory->Append(TableEditOptions{id, true});
    StartWithEmptyTexts(*m_commonHistory, CommonStatisticsHistoryStructure());
    m_commonHistory->SetInt32(CommonStatisticsField::Id, id);
    m_commonHistory->SetString(CommonStatisticsField::Token, token);
    WriteCommonStatisticsValues(*m_commonHistory, header, values, false);
    append->Commit();
}

void AccountStatisticsPersistencyCodeBaseToBeInherited::ArchivePluginStatistics(
    StatisticsBookkeeping* oldBookkeeping, StatisticsValues* oldValues) {
    // Works like the common archive on m_plugin. The values are read with the current record's
    // StatType, and the history record is written with its data source and 1 as the statistics
    // type.
    EnsureHistoryOpen();
    std::string token;
    int32_t dataSource = 0;
    StatisticsBookkeeping header;
    ReadPluginStatisticsHeader(*m_plugin, token, dataSource, header);
    if (oldBookkeeping != nullptr) {
        *oldBookkeeping = header;
    }
    StatisticsValues values;
    ReadPluginStatisticsValues(*m_plugin, values, true, m_plugin->GetInt32(PluginStatisticsField::StatType));
    if (oldValues != nullptr) {
        *oldValues = values;
    }
    const int32_t id = m_pluginHistory->GetNextId(PluginStatisticsField::Id);
    auto append = m_pluginHistory->Append(TableEditOptions{id, true});
    StartWithEmptyTexts(*m_pluginHistory, PluginStatisticsHistoryStructure());
    m_pluginHistory->SetInt32(PluginStatisticsField::Id, id);
    m_pluginHistory->SetString(PluginStatisticsField::Token, token);
    m_pluginHistory->SetInt32(PluginStatisticsField::Plugin, dataSource);
    WritePluginStatisticsValues(*m_pluginHistory, dataSource, 1, header, values, true, false);
    append->Commit();
}

// --- Enumerations -------------------------------------------------------------------

IAccountStatisticsPersistency::CommonEnumerator
AccountStatisticsPersistencyCodeBaseToBeInherited::EnumerateCommonStatistics() {
    // Walks every current common record in TknInstId order, with no start key and no end token.
    // The final false marks a walk over current records; the history walks pass true.
    return RunPersistencyOperation([&]() -> CommonEnumerator {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        return MakeCommonStatisticsEnumerator(
            std::make_unique<StatisticsRecordWalk>(m_common, m_environment->GetContext(), "TknInstId", "", false, "",
                                                   CommonStatisticsField::Token),
            false);
    });
}

IAccountStatisticsPersistency::PluginEnumerator
AccountStatisticsPersistencyCodeBaseToBeInherited::EnumeratePluginStatistics() {
    // Walks every current plugin record in TkInsStPl_tag order, with no start key and no end
    // token.
    return RunPersistencyOperation([&]() -> PluginEnumerator {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        return MakePluginStatisticsEnumerator(
            std::make_unique<StatisticsRecordWalk>(m_plugin, m_environment->GetContext(), "TkInsStPl_tag", "", false,
                                                   "", PluginStatisticsField::Token),
            false);
    });
}

IAccountStatisticsPersistency::PluginEnumerator
AccountStatisticsPersistencyCodeBaseToBeInherited::EnumeratePluginStatisticsOfInstallation(
    const std::string& token, const std::string& installationId, int32_t statisticsType) {
    // Starts at the exact key of token, installation id and type. The predicate checks all three
    // fields on each record, so records of any other combination are not yielded.
    return RunPersistencyOperation([&]() -> PluginEnumerator {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        const std::string key = StatisticsKey({{&token, 50}, {&installationId, 36}, {nullptr, statisticsType}});
        return MakePluginStatisticsEnumerator(
            std::make_unique<StatisticsRecordWalk>(
                m_plugin, m_environment->GetContext(), "TkInsStPl_tag", key, true, "", PluginStatisticsField::Token,
                [token, installationId, statisticsType](const ICodeBaseTable& table) {
                    return table.GetString(PluginStatisticsField::Token) == token &&
                           table.GetString(PluginStatisticsField::InstId) == installationId &&
                           table.GetInt32(PluginStatisticsField::StatType) == statisticsType;
                }),
            false);
    });
}

IStatisticsHistoryPersistency::CommonHistoryEnumerator
AccountStatisticsPersistencyCodeBaseToBeInherited::EnumerateCommonStatisticsHistory(const std::string& startToken,
                                                                                    const std::string& endToken) {
    // Walks history in TknTs_tag order, from the first record of startToken (or from the start
    // when it is empty) up to endToken.
    return RunPersistencyOperation([&]() -> CommonHistoryEnumerator {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureHistoryOpen();
        const std::string key = startToken.empty() ? std::string() : StatisticsKey({{&startToken, 50}});
        return MakeCommonStatisticsEnumerator(
            std::make_unique<StatisticsRecordWalk>(m_commonHistory, m_environment->GetContext(), "TknTs_tag", key,
                                                   false, endToken, CommonStatisticsField::Token),
            true);
    });
}

IStatisticsHistoryPersistency::PluginHistoryEnumerator
AccountStatisticsPersistencyCodeBaseToBeInherited::EnumeratePluginStatisticsHistory(const std::string& startToken,
                                                                                    const std::string& endToken) {
    // Walks plugin history the same way, in TknPlTs_tag order.
    return RunPersistencyOperation([&]() -> PluginHistoryEnumerator {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureHistoryOpen();
        const std::string key = startToken.empty() ? std::string() : StatisticsKey({{&startToken, 50}});
        return MakePluginStatisticsEnumerator(
            std::make_unique<StatisticsRecordWalk>(m_pluginHistory, m_environment->GetContext(), "TknPlTs_tag", key,
                                                   false, endToken, PluginStatisticsField::Token),
            true);
    });
}

// --- Changes --------------------------------------------------------------------------

void AccountStatisticsPersistencyCodeBaseToBeInherited::ModifyAccountPartnerId(const std::string& token,
                                                                               int32_t partnerId) {
    // Sets partnerId on every current common and plugin record of token. After each change, a
    // common record with InstMode 0 or a plugin record of type 1 is also copied to history, so
    // history gains a record that carries the new partner.
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        const auto sameToken = [&token](int position) {
            return [&token, position](const ICodeBaseTable& table) { return table.GetString(position) == token; };
        };
        const std::string key = StatisticsKey({{&token, 50}});
        // Record numbers are collected before any edit, because the edits and archives below move
        // the table off the walk.
        for (const uint32_t recno :
             CollectStatisticsRecords(*m_common, "TknInstId", key, sameToken(CommonStatisticsField::Token))) {
            m_common->SelectTag("");
            m_common->Go(recno);
            auto modify = m_common->Modify(TableEditOptions{m_common->GetInt32(CommonStatisticsField::Id), true});
            m_common->SetInt32(CommonStatisticsField::PartnerId, partnerId);
            modify->Commit();
            if (m_common->GetInt32(CommonStatisticsField::InstMode) == 0) {
                ArchiveCommonStatistics(nullptr, nullptr);
            }
        }
        // The plugin records are found through TkStPlIns, whose key also starts with the token.
        for (const uint32_t recno :
             CollectStatisticsRecords(*m_plugin, "TkStPlIns", key, sameToken(PluginStatisticsField::Token))) {
            m_plugin->SelectTag("");
            m_plugin->Go(recno);
            auto modify = m_plugin->Modify(TableEditOptions{m_plugin->GetInt32(PluginStatisticsField::Id), true});
            m_plugin->SetInt32(PluginStatisticsField::PartnerId, partnerId);
            modify->Commit();
            if (m_plugin->GetInt32(PluginStatisticsField::StatType) == 1) {
                ArchivePluginStatistics(nullptr, nullptr);
            }
        }
    });
}

void AccountStatisticsPersistencyCodeBaseToBeInherited::ModifyRemovedAccountCommonStatistics(
    const std::string& token, const StatisticsValues& values) {
    // Scans every common record by number and rewrites the values of the deleted records of token
    // only; live records are left alone.
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        m_common->SelectTag("");
        const uint32_t count = m_common->GetRecordCount();
        for (uint32_t recno = 1; recno <= count; ++recno) {
            m_common->Go(recno);
            if (!m_common->IsDeleted() || m_common->GetString(CommonStatisticsField::Token) != token) {
                continue;
            }
            // The stored header is read back and written with the new values, so only the values
            // change.
            std::string stored;
            StatisticsBookkeeping header;
            ReadCommonStatisticsHeader(*m_common, stored, header);
            auto modify = m_common->Modify(TableEditOptions{m_common->GetInt32(CommonStatisticsField::Id), m_flush});
            WriteCommonStatisticsValues(*m_common, header, values, true);
            modify->Commit();
        }
    });
}

// Updates or adds the current common record for token and installation. The exact pair is sought
// first; failing that, a record of the token with no installation is taken over when the incoming
// mode is 0 or 4.
void AccountStatisticsPersistencyCodeBaseToBeInherited::UpdateCommonStatistics(
    const std::string& token, const std::string& installationId, const StatisticsBookkeeping& bookkeeping,
    const StatisticsValues& values, StatisticsBookkeeping* oldBookkeeping, StatisticsValues* oldValues) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        const std::string noInstallation;
        m_common->SelectTag("TknInstId");
        bool found = m_common->SeekExact(StatisticsKey({{&token, 50}, {&installationId, 36}}));
        if (!found && InstallationModeAdopts(values)) {
            // A record of the account without an installation yet is taken
            // over by this installation.
            found = m_common->SeekExact(StatisticsKey({{&token, 50}, {&noInstallation, 36}}));
        }
        if (found) {
            // A differing day with stored InstMode 0 archives the old state before it is
            // overwritten, and the archive fills the old pointers. Example: stored on day D, new
            // timestamp on day D+1, mode 0, so the old record is archived. Otherwise the old state
            // is read straight into the pointers.
            const UnixTime stored = UnixTime::FromSeconds(m_common->GetInt32(CommonStatisticsField::Timestamp));
            if (!IsSameStatisticsDay(stored, bookkeeping.Timestamp) &&
                m_common->GetInt32(CommonStatisticsField::InstMode) == 0) {
                ArchiveCommonStatistics(oldBookkeeping, oldValues);
            } else {
                std::string storedToken;
                if (oldBookkeeping != nullptr) {
                    ReadCommonStatisticsHeader(*m_common, storedToken, *oldBookkeeping);
                }
                if (oldValues != nullptr) {
                    ReadCommonStatisticsValues(*m_common, *oldValues, true);
                }
            }
            // Token and installation are rewritten, which moves a taken-over record under this
            // installation's key.
            auto modify = m_common->Modify(TableEditOptions{m_common->GetInt32(CommonStatisticsField::Id), true});
            m_common->SetString(CommonStatisticsField::Token, token);
            m_common->SetString(CommonStatisticsField::InstId, installationId);
            WriteCommonStatisticsValues(*m_common, bookkeeping, values, true);
            modify->Commit();
            return;
        }
        // With no record found, a new one is appended; when the incoming mode is 0 it is archived
        // at once.
        const int32_t id = m_common->GetNextId(CommonStatisticsField::Id);
        auto append = m_common->Append(TableEditOptions{id, true});
        StartWithEmptyTexts(*m_common, CommonStatisticsStructure());
        m_common->SetString(CommonStatisticsField::InstId, installationId);
        m_common->SetInt32(CommonStatisticsField::Id, id);
        m_common->SetString(CommonStatisticsField::Token, token);
        WriteCommonStatisticsValues(*m_common, bookkeeping, values, true);
        append->Commit();
        if (values.Get(StatisticsField::InstallationMode).ToInt64OrDefault(0) == 0) {
            // The appended record is taken to be the last by record number, so the table moves
            // there before archiving, and the old pointers then receive the values just written.
            m_common->SelectTag("");
            m_common->Go(m_common->GetRecordCount());
            ArchiveCommonStatistics(oldBookkeeping, oldValues);
        }
    });
}

// Updates or adds one plugin record for a data source; the caller must hold the mutex and have
// opened the tables. The key is token, type, data source and installation, and for type 1 a record
// with no installation may be taken over.
void AccountStatisticsPersistencyCodeBaseToBeInherited::UpdateOnePluginStatistics(
    const std::string& token, const std::string& installationId, int32_t statisticsType,
    const StatisticsBookkeeping& bookkeeping, int32_t dataSource, const StatisticsValues& values,
    StatisticsBookkeeping* oldBookkeeping, StatisticsValues& oldValues) {
    const std::string noInstallation;
    m_plugin->SelectTag("TkStPlIns");
    bool found = m_plugin->SeekExact(
        StatisticsKey({{&token, 50}, {nullptr, statisticsType}, {nullptr, dataSource}, {&installationId, 36}}));
    if (!found && statisticsType == 1) {
        found = m_plugin->SeekExact(
            StatisticsKey({{&token, 50}, {nullptr, 1}, {nullptr, dataSource}, {&noInstallation, 36}}));
    }
    // A new record is appended and, for type 1, archived at once, so oldValues then holds the new
    // values. For any other type, oldValues keeps what it held.
    if (!found) {
        const int32_t id = m_plugin->GetNextId(PluginStatisticsField::Id);
        auto append = m_plugin->Append(TableEditOptions{id, true});
        StartWithEmptyTexts(*m_plugin, PluginStatisticsStructure());
        m_plugin->SetString(PluginStatisticsField::InstId, installationId);
        m_plugin->SetInt32(PluginStatisticsField::StatType, statisticsType);
        m_plugin->SetInt32(PluginStatisticsField::Id, id);
        m_plugin->SetString(PluginStatisticsField::Token, token);
        m_plugin->SetInt32(PluginStatisticsField::Plugin, dataSource);
        WritePluginStatisticsValues(*m_plugin, dataSource, statisticsType, bookkeeping, values, true, true);
        append->Commit();
        if (statisticsType == 1) {
            m_plugin->SelectTag("");
            m_plugin->Go(m_plugin->GetRecordCount());
            ArchivePluginStatistics(oldBookkeeping, &oldValues);
        }
        return;
    }
    // A type 1 record whose stored day differs is archived before the overwrite. Otherwise the old
    // values are read straight into oldValues, and the old header only when it is asked for.
    const UnixTime stored = UnixTime::FromSeconds(m_plugin->GetInt32(PluginStatisticsField::Timestamp));
    if (statisticsType == 1 && !IsSameStatisticsDay(stored, bookkeeping.Timestamp)) {
        ArchivePluginStatistics(oldBookkeeping, &oldValues);
    } else {
        std::string storedToken;
        int32_t storedSource = 0;
        if (oldBookkeeping != nullptr) {
            ReadPluginStatisticsHeader(*m_plugin, storedToken, storedSource, *oldBookkeeping);
        }
        ReadPluginStatisticsValues(*m_plugin, oldValues, true, statisticsType);
    }
    auto modify = m_plugin->Modify(TableEditOptions{m_plugin->GetInt32(PluginStatisticsField::Id), true});
    m_plugin->SetString(PluginStatisticsField::Token, token);
    m_plugin->SetInt32(PluginStatisticsField::Plugin, dataSource);
    m_plugin->SetString(PluginStatisticsField::InstId, installationId);
    m_plugin->SetInt32(PluginStatisticsField::StatType, statisticsType);
    WritePluginStatisticsValues(*m_plugin, dataSource, statisticsType, bookkeeping, values, false, true);
    modify->Commit();
}

void AccountStatisticsPersistencyCodeBaseToBeInherited::UpdatePluginStatistics(
    const std::string& token, const std::string& installationId, int32_t statisticsType,
    const StatisticsBookkeeping& bookkeeping, const PluginValues& values, StatisticsBookkeeping* oldBookkeeping,
    PluginValues* oldValues) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        // Runs one update per data source in values. oldValues gets one entry per source, each
        // from a fresh scratch, while oldBookkeeping is overwritten in turn and ends with the last
        // source's header.
        for (const auto& [dataSource, entry] : values) {
            StatisticsValues scratch;
            UpdateOnePluginStatistics(token, installationId, statisticsType, bookkeeping, dataSource, entry,
                                      oldBookkeeping, scratch);
            if (oldValues != nullptr) {
                (*oldValues)[dataSource] = scratch;
            }
        }
    });
}

// --- Lookups ------------------------------------------------------------------------------

bool AccountStatisticsPersistencyCodeBaseToBeInherited::GetLatestCommonStatistics(const std::string& token,
                                                                                 StatisticsBookkeeping& bookkeeping,
                                                                                 StatisticsValues* values) {
    // Among the token's current common records with mode 0 or 4, picks the one with the latest
    // timestamp. Returns false when none has a timestamp above zero.
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        // Reset first, so any stored timestamp above zero wins the first comparison.
        bookkeeping.Timestamp = UnixTime();
        const auto records =
            CollectStatisticsRecords(*m_common, "TknInstId", StatisticsKey({{&token, 50}}), [&](const ICodeBaseTable& t) {
                return t.GetString(CommonStatisticsField::Token) == token;
            });
        for (const uint32_t recno : records) {
            m_common->SelectTag("");
            m_common->Go(recno);
            std::string storedToken;
            StatisticsBookkeeping header;
            ReadCommonStatisticsHeader(*m_common, storedToken, header);
            StatisticsValues scratch;
            ReadCommonStatisticsValues(*m_common, scratch, true);
            // Because of <=, a tie keeps the record that came first in tag order.
            if (!InstallationModeAdopts(scratch) || header.Timestamp <= bookkeeping.Timestamp) {
                continue;
            }
            bookkeeping = header;
            // Values are merged with Set, not replaced: a newer winner overwrites the fields it
            // defines, but fields only an older winner had, or the caller put in, remain.
            if (values != nullptr) {
                const auto defined = scratch.Enumerate(0, static_cast<int32_t>(scratch.Size()));
                int32_t field = 0;
                Variant value;
                while (defined->Next(field, value)) {
                    values->Set(field, value);
                }
            }
        }
        return bookkeeping.Timestamp.Seconds() != 0;
    });
}

bool AccountStatisticsPersistencyCodeBaseToBeInherited::GetCommonStatistics(const std::string& token,
                                                                           const std::string& installationId,
                                                                           StatisticsBookkeeping* bookkeeping,
                                                                           StatisticsValues* values) {
    // Matches only the exact token and installation, with no takeover and no mode check. The
    // outputs are filled only on success, and only when they are not null.
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        m_common->SelectTag("TknInstId");
        if (!m_common->SeekExact(StatisticsKey({{&token, 50}, {&installationId, 36}}))) {
            return false;
        }
        std::string storedToken;
        if (bookkeeping != nullptr) {
            ReadCommonStatisticsHeader(*m_common, storedToken, *bookkeeping);
        }
        if (values != nullptr) {
            ReadCommonStatisticsValues(*m_common, *values, true);
        }
        return true;
    });
}

bool AccountStatisticsPersistencyCodeBaseToBeInherited::GetLatestPluginStatistics(const std::string& token,
                                                                                 int32_t dataSource,
                                                                                 StatisticsBookkeeping& bookkeeping,
                                                                                 StatisticsValues& values) {
    // Considers only the token's type 1 records for the data source, and the newest one is read
    // into values. Returns false when none has a timestamp above zero.
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        bookkeeping.Timestamp = UnixTime();
        const auto records = CollectStatisticsRecords(
            *m_plugin, "TkStPlIns", StatisticsKey({{&token, 50}, {nullptr, 1}, {nullptr, dataSource}}),
            [&](const ICodeBaseTable& t) {
                return t.GetString(PluginStatisticsField::Token) == token &&
                       t.GetInt32(PluginStatisticsField::StatType) == 1 &&
                       t.GetInt32(PluginStatisticsField::Plugin) == dataSource;
            });
        for (const uint32_t recno : records) {
            m_plugin->SelectTag("");
            m_plugin->Go(recno);
            std::string storedToken;
            int32_t storedSource = 0;
            StatisticsBookkeeping header;
            ReadPluginStatisticsHeader(*m_plugin, storedToken, storedSource, header);
            if (header.Timestamp > bookkeeping.Timestamp) {
                bookkeeping = header;
                ReadPluginStatisticsValues(*m_plugin, values, true, 1);
            }
        }
        return bookkeeping.Timestamp.Seconds() != 0;
    });
}

bool AccountStatisticsPersistencyCodeBaseToBeInherited::GetPluginStatistics(const std::string& token,
                                                                           const std::string& installationId,
                                                                           int32_t dataSource,
                                                                           StatisticsBookkeeping& bookkeeping,
                                                                           StatisticsValues& values) {
    // Reads the type 1 record and then the type 2 record of the exact key into the same values.
    // The header comes from the first one found, so from type 1 when both exist.
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        bool found = false;
        for (const int32_t type : {1, 2}) {
            m_plugin->SelectTag("TkStPlIns");
            if (!m_plugin->SeekExact(
                    StatisticsKey({{&token, 50}, {nullptr, type}, {nullptr, dataSource}, {&installationId, 36}}))) {
                continue;
            }
            if (!found) {
                std::string storedToken;
                int32_t storedSource = 0;
                ReadPluginStatisticsHeader(*m_plugin, storedToken, storedSource, bookkeeping);
            }
            ReadPluginStatisticsValues(*m_plugin, values, true, type);
            found = true;
        }
        return found;
    });
}

void AccountStatisticsPersistencyCodeBaseToBeInherited::RemoveAccountStatistics(const std::string& token) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureCurrentOpen();
        const std::string key = StatisticsKey({{&token, 50}});
        // Deleted records leave the tag, so each round finds the next one;
        // the record count bounds the rounds should the engine not drop them.
        for (auto [table, tag, tokenPosition] :
             {std::tuple{m_common.get(), "TknInstId", int(CommonStatisticsField::Token)},
              std::tuple{m_plugin.get(), "TkStPlIns", int(PluginStatisticsField::Token)}}) {
            // Example: with 5 records, at most 6 deletes happen; if a seventh match is found, the
            // warning is logged and this table is left.
            uint32_t rounds = table->GetRecordCount() + 1;
            while (true) {
                table->SelectTag(tag);
                // A seek that lands on another token's record also ends this table.
                if (!table->SeekExact(key) || table->GetString(tokenPosition) != token) {
                    break;
                }
                if (rounds-- == 0) {
                    // Never the token itself: it is a secret of the account.
                    LogRecordStart(LogLevel::Warning) << "[AccountStatisticsPersistency] Potentially infinite loop "
                                                         "detected while removing account statistics from "
                                                      << table->GetName();
                    break;
                }
                table->Delete(TableEditOptions{table->GetInt32(0), true})->Commit();
            }
        }
    });
}

// --- History -------------------------------------------------------------------------------

bool AccountStatisticsPersistencyCodeBaseToBeInherited::GetCommonStatisticsHistory(const std::string& token,
                                                                                  UnixTime time,
                                                                                  StatisticsBookkeeping& bookkeeping,
                                                                                  StatisticsValues& values) {
    // Seeks the token's history at time with the descending key. The record found counts only if
    // it still carries the token; otherwise the result is false.
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureHistoryOpen();
        m_commonHistory->SelectTag("TknTs_tag");
        const CodeBaseSeekResult result = m_commonHistory->Seek(DescendingTimeKey(StatisticsKey({{&token, 50}}), time));
        if (result == CodeBaseSeekNotFound || m_commonHistory->RecNo() == 0 ||
            m_commonHistory->GetString(CommonStatisticsField::Token) != token) {
            return false;
        }
        std::string storedToken;
        ReadCommonStatisticsHeader(*m_commonHistory, storedToken, bookkeeping);
        ReadCommonStatisticsValues(*m_commonHistory, values, false);
        return true;
    });
}

bool AccountStatisticsPersistencyCodeBaseToBeInherited::GetPluginStatisticsHistory(
    const std::string& token, int32_t dataSource, UnixTime time, int32_t& foundDataSource,
    StatisticsBookkeeping& bookkeeping, StatisticsValues& values) {
    // Seeks the same way with the data source in the key. The found record's data source is
    // reported even when it differs, in which case the result is false; foundDataSource is 0 when
    // nothing of the token is found.
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureHistoryOpen();
        m_pluginHistory->SelectTag("TknPlTs_tag");
        const CodeBaseSeekResult result = m_pluginHistory->Seek(
            DescendingTimeKey(StatisticsKey({{&token, 50}, {nullptr, dataSource}}), time));
        if (result == CodeBaseSeekNotFound || m_pluginHistory->RecNo() == 0 ||
            m_pluginHistory->GetString(PluginStatisticsField::Token) != token) {
            foundDataSource = 0;
            return false;
        }
        std::string storedToken;
        ReadPluginStatisticsHeader(*m_pluginHistory, storedToken, foundDataSource, bookkeeping);
        // History values are read as type 1, the only type ArchivePluginStatistics writes.
        ReadPluginStatisticsValues(*m_pluginHistory, values, false, 1);
        return foundDataSource == dataSource;
    });
}

void AccountStatisticsPersistencyCodeBaseToBeInherited::ModifyCommonStatisticsHistory(const std::string& token,
                                                                                     const StatisticsValues& values) {
    // Rewrites the values of every history record of token, keeping each record's own header. The
    // record numbers are collected first, because the edits move the table.
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureHistoryOpen();
        const auto records = CollectStatisticsRecords(
            *m_commonHistory, "TknTs_tag", StatisticsKey({{&token, 50}}),
            [&](const ICodeBaseTable& t) { return t.GetString(CommonStatisticsField::Token) == token; });
        for (const uint32_t recno : records) {
            m_commonHistory->SelectTag("");
            m_commonHistory->Go(recno);
            std::string storedToken;
            StatisticsBookkeeping header;
            ReadCommonStatisticsHeader(*m_commonHistory, storedToken, header);
            auto modify = m_commonHistory->Modify(
                TableEditOptions{m_commonHistory->GetInt32(CommonStatisticsField::Id), m_flush});
            WriteCommonStatisticsValues(*m_commonHistory, header, values, false);
            modify->Commit();
        }
    });
}

// --- Not offered ------------------------------------------------------------------------------

void AccountStatisticsPersistencyCodeBaseToBeInherited::ModifyAccountFlags(const std::string&, uint32_t) {
    // Each member from here on only throws through ThrowNotOffered with this class name and its
    // own name, and none of them touches the tables.
    ThrowNotOffered(kStatisticsClass, "ModifyAccountFlags");
}

void AccountStatisticsPersistencyCodeBaseToBeInherited::UpdateCommonStatisticsHistory(UnixTime,
                                                                                     CommonHistoryEnumerator) {
    ThrowNotOffered(kStatisticsClass, "UpdateCommonStatisticsHistory");
}

void AccountStatisticsPersistencyCodeBaseToBeInherited::UpdatePluginStatisticsHistory(UnixTime,
                                                                                     PluginHistoryEnumerator) {
    ThrowNotOffered(kStatisticsClass, "UpdatePluginStatisticsHistory");
}

IStatisticsHistoryPersistency::CommonHistoryEnumerator
AccountStatisticsPersistencyCodeBaseToBeInherited::EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(
    UnixTime, const OptionalValue<int32_t>&) {
    ThrowNotOffered(kStatisticsClass, "EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc");
}

IStatisticsHistoryPersistency::PluginHistoryEnumerator AccountStatisticsPersistencyCodeBaseToBeInherited::
    EnumerateBackupPluginStatisticsHistoryOrderedByTokenAndTimestampDesc(UnixTime, int32_t,
                                                                         const OptionalValue<int32_t>&) {
    ThrowNotOffered(kStatisticsClass, "EnumerateBackupPluginStatisticsHistoryOrderedByTokenAndTimestampDesc");
}

UnixTime AccountStatisticsPersistencyCodeBaseToBeInherited::GetClosestStatisticsHistoricalDate(UnixTime) {
    // Has no return statement, so control leaves only through ThrowNotOffered.
    ThrowNotOffered(kStatisticsClass, "GetClosestStatisticsHistoricalDate");
}
