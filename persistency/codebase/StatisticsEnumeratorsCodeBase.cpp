/*
 * Walks a statistics table record by record for the enumerators of current and history statistics.
 * Between calls StatisticsRecordWalk keeps only record numbers. Each call locks the environment
 * mutex, gets the table back through its weak pointer, selects the walk's tag again and
 * repositions, so other code may move the same table in between. The two enumerator classes turn
 * each step into token, installation and bookkeeping values, and read the current record's values
 * on demand through OnCurrent. A skip only records where the next Step begins, and Step then makes
 * the move.
 */
#include "persistency/codebase/StatisticsEnumeratorsCodeBase.h"

#include <mutex>

#include "codebase/SearchKey.h"
#include "core/util/RetryableActionException.h"
#include "persistency/codebase/PersistencyFrame.h"
#include "persistency/codebase/StatisticsRecordMapping.h"
#include "persistency/codebase/StatisticsTables.h"

StatisticsRecordWalk::StatisticsRecordWalk(const std::shared_ptr<ICodeBaseTable>& table,
                                           std::shared_ptr<CodeBaseContext> context, std::string tag,
                                           std::string startKey, bool exactStart, std::string endToken,
                                           int tokenPosition, Judge judge)
    : m_table(table),
      m_tableName(table->GetName()),
      m_context(std::move(context)),
      m_tag(std::move(tag)),
      m_startKey(std::move(startKey)),
      m_exactStart(exactStart),
      m_endToken(std::move(endToken)),
      m_tokenPosition(tokenPosition),
      m_judge(std::move(judge)) {}

// The walk holds the table weakly, so once the table is released or closed elsewhere, every later
// call throws ResourceNoLongerAvailableException naming the table.
std::shared_ptr<ICodeBaseTable> StatisticsRecordWalk::LockTable() const {
    std::shared_ptr<ICodeBaseTable> table = m_table.lock();
    if (!table || !table->IsOpen()) {
        throw ResourceNoLongerAvailableException("Resource \"" + m_tableName + "\" is no longer available");
    }
    return table;
}

// There are three ways to move. The first call goes to the top or seeks the start key. A call
// after SkipTo goes to the record kept in m_pending. Any other call returns to m_current and skips
// one forward, because the table may have moved since.
bool StatisticsRecordWalk::Step(const std::function<void(const ICodeBaseTable&)>& read) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(Mutex());
        if (m_ended) {
            return false;
        }
        const std::shared_ptr<ICodeBaseTable> table = LockTable();
        // The tag is selected on every call because the shared table's order may have been changed
        // between calls.
        table->SelectTag(m_tag);
        bool moved = false;
        if (!m_started) {
            m_started = true;
            if (m_startKey.empty()) {
                moved = table->Top();
            } else {
                const CodeBaseSeekResult result = table->Seek(m_startKey);
                // A partial seek is accepted only without exactStart; with exactStart anything but
                // an exact match ends the walk at once.
                moved = result == CodeBaseSeekSucceeded || (!m_exactStart && result == CodeBaseSeekPartiallySucceeded);
            }
        } else if (m_pending != 0) {
            moved = table->Go(m_pending);
            m_pending = 0;
        } else {
            moved = table->Go(m_current) && table->Skip(1);
        }
        // Record number 0 means standing on no record and ends the walk, as a failed move does.
        if (!moved || table->RecNo() == 0) {
            m_ended = true;
            return false;
        }
        m_current = table->RecNo();
        // This is a plain string comparison: with end token "B", a token "B" or "Ba" ends the
        // walk, while "Az" does not.
        if (!m_endToken.empty() && table->GetString(m_tokenPosition) >= m_endToken) {
            m_ended = true;
            return false;
        }
        if (m_judge && !m_judge(*table)) {
            m_ended = true;
            return false;
        }
        // m_returned changes only after read has run, so a step that ends the walk leaves
        // ReturnedRecord on the previous record.
        read(*table);
        m_returned = m_current;
        return true;
    });
}

void StatisticsRecordWalk::OnCurrent(const std::function<void(const ICodeBaseTable&)>& work) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(Mutex());
        const std::shared_ptr<ICodeBaseTable> table = LockTable();
        table->SelectTag(m_tag);
        if (m_current == 0 || !table->Go(m_current)) {
            throw std::logic_error("The statistics enumerator stands on no record");
        }
        work(*table);
    });
}

void StatisticsRecordWalk::SkipTo(const std::string& key, const Judge& skipWhile) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(Mutex());
        const std::shared_ptr<ICodeBaseTable> table = LockTable();
        table->SelectTag(m_tag);
        // Setting m_started keeps the next Step from going back to the top or to the start key.
        m_started = true;
        const CodeBaseSeekResult result = table->Seek(key);
        // A partial seek counts as standing, so when no key matches exactly, the walk lands on the
        // next record after the key.
        bool standing = result != CodeBaseSeekNotFound && table->RecNo() != 0;
        while (standing && skipWhile(*table)) {
            standing = table->Skip(1) && table->RecNo() != 0;
        }
        m_ended = !standing;
        // The next Step goes to this record rather than past it, so it is returned, not skipped;
        // with nothing left, m_ended makes the next Step return false.
        m_pending = standing ? table->RecNo() : 0;
    });
}

namespace {

class CommonStatisticsEnumeratorCodeBase : public ICommonStatisticsHistoryEnumerator {
public:
    CommonStatisticsEnumeratorCodeBase(std::unique_ptr<StatisticsRecordWalk> walk, bool history)
        : m_walk(std::move(walk)), m_history(history) {}

    bool Next(std::string& token, std::string& installationId, StatisticsBookkeeping& bookkeeping) override {
        return m_walk->Step([&](const ICodeBaseTable& table) {
            // History records carry no installation id, so it is cleared and only the header is
            // read.
            if (m_history) {
                installationId.clear();
                ReadCommonStatisticsHeader(table, token, bookkeeping);
            } else {
                ReadCommonStatisticsKey(table, token, installationId, bookkeeping);
            }
        });
    }

    void ReadValues(StatisticsValues& values) override {
        values.Clear();
        m_walk->OnCurrent([&](const ICodeBaseTable& table) { ReadCommonStatisticsValues(table, values, !m_history); });
    }

    uint64_t RecordNumber() const override { return m_walk->ReturnedRecord(); }

    void SkipToken(const std::string& token) override {
        SearchKey key = MakeSearchKey(IndexMode::Binary);
        AppendTextToSearchKey(key, token, 50);
        AppendDescendingIntegerToSearchKey(key, INT32_MIN);
        // The judge holds for every record of this token, so the next Step returns the first
        // record of a later token, or ends the walk.
        m_walk->SkipTo(GetSearchKeyText(key), [token](const ICodeBaseTable& table) {
            return table.GetString(CommonStatisticsField::Token) == token;
        });
    }

private:
    std::unique_ptr<StatisticsRecordWalk> m_walk;
    bool m_history;
};

class PluginStatisticsEnumeratorCodeBase : public IPluginStatisticsHistoryEnumerator {
public:
    PluginStatisticsEnumeratorCodeBase(std::unique_ptr<StatisticsRecordWalk> walk, bool history)
        : m_walk(std::move(walk)), m_history(history) {}

    bool Next(std::string& token, std::string& installationId, int32_t& statisticsType, int32_t& dataSource,
              StatisticsBookkeeping& bookkeeping) override {
        return m_walk->Step([&](const ICodeBaseTable& table) {
            if (m_history) {
                installationId.clear();
                // History records have no type field and are reported as type 1.
                statisticsType = 1;
                ReadPluginStatisticsHeader(table, token, dataSource, bookkeeping);
            } else {
                ReadPluginStatisticsKey(table, token, installationId, statisticsType, dataSource, bookkeeping);
            }
        });
    }

    void ReadValues(StatisticsValues& values) override {
        values.Clear();
        m_walk->OnCurrent([&](const ICodeBaseTable& table) {
            // A current record's own type picks the block its values are filed under; history
            // records use type 1.
            const int32_t type = m_history ? 1 : table.GetInt32(PluginStatisticsField::StatType);
            ReadPluginStatisticsValues(table, values, !m_history, type);
        });
    }

    uint64_t RecordNumber() const override { return m_walk->ReturnedRecord(); }

    void SkipDataSource(const std::string& token, int32_t dataSource) override {
        SearchKey key = MakeSearchKey(IndexMode::Binary);
        AppendTextToSearchKey(key, token, 50);
        AppendIntegerToSearchKey(key, dataSource, 10);
        AppendDescendingIntegerToSearchKey(key, INT32_MIN);
        // Records of this token whose data source is at or below the given one are passed over.
        // The next Step therefore returns the following data source of the token, or the first
        // record of a later token.
        m_walk->SkipTo(GetSearchKeyText(key), [token, dataSource](const ICodeBaseTable& table) {
            return table.GetString(PluginStatisticsField::Token) == token &&
                   table.GetInt32(PluginStatisticsField::Plugin) <= dataSource;
        });
    }

private:
    std::unique_ptr<StatisticsRecordWalk> m_walk;
    bool m_history;
};

}  // namespace

std::unique_ptr<ICommonStatisticsHistoryEnumerator> MakeCommonStatisticsEnumerator(
    std::unique_ptr<StatisticsRecordWalk> walk, bool history) {
    return std::make_unique<CommonStatisticsEnumeratorCodeBase>(std::move(walk), history);
}

std::unique_ptr<IPluginStatisticsHistoryEnumerator> MakePluginStatisticsEnumerator(
    std::unique_ptr<StatisticsRecordWalk> walk, bool history) {
    return std::make_unique<PluginStatisticsEnumeratorCodeBase>(std::move(walk), history);
}
