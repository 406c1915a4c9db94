#pragma once

#include <functional>
#include <memory>
#include <string>

#include "codebase/CodeBaseEnvironment.h"
#include "codebase/ICodeBaseTable.h"
#include "persistency/interfaces/StatisticsEnumerators.h"

// A walk over a statistics table in the order of one tag. It remembers the
// record it stands on, so the table may be used in between; every step
// holds the environment's mutex (kept alive by the walk).
class StatisticsRecordWalk {
public:
    // Ends at the first record the judge refuses; an empty end token means
    // no end, otherwise records whose token is not below it end the walk.
    using Judge = std::function<bool(const ICodeBaseTable& table)>;

    StatisticsRecordWalk(const std::shared_ptr<ICodeBaseTable>& table, std::shared_ptr<CodeBaseContext> context,
                         std::string tag, std::string startKey, bool exactStart, std::string endToken,
                         int tokenPosition, Judge judge = {});

    // Moves on; false at the end (and on every later call).
    bool Step(const std::function<void(const ICodeBaseTable&)>& read);
    // Runs `work` on the table standing on the walk's record.
    void OnCurrent(const std::function<void(const ICodeBaseTable&)>& work);
    // The next Step returns the first record at or after the key whose
    // leading items are not `skipWhile`.
    void SkipTo(const std::string& key, const Judge& skipWhile);
    // The record number of the record the last Step returned; 0 before.
    uint32_t ReturnedRecord() const { return m_returned; }

    CodeBaseMutex& Mutex() const { return m_context->GetMutex(); }

private:
    std::shared_ptr<ICodeBaseTable> LockTable() const;

    std::weak_ptr<ICodeBaseTable> m_table;
    std::string m_tableName;
    std::shared_ptr<CodeBaseContext> m_context;
    std::string m_tag;
    std::string m_startKey;
    bool m_exactStart;
    std::string m_endToken;
    int m_tokenPosition;
    Judge m_judge;
    uint32_t m_current = 0;
    uint32_t m_pending = 0;
    uint32_t m_returned = 0;
    bool m_started = false;
    bool m_ended = false;
};

// Enumerators over the four tables. Current records read in full, history
// records in the basic form.
std::unique_ptr<ICommonStatisticsHistoryEnumerator> MakeCommonStatisticsEnumerator(
    std::unique_ptr<StatisticsRecordWalk> walk, bool history);
std::unique_ptr<IPluginStatisticsHistoryEnumerator> MakePluginStatisticsEnumerator(
    std::unique_ptr<StatisticsRecordWalk> walk, bool history);
