/*
 * Stands in for the SOAP management session in cloud command tests. The calls the commands make
 * return data from public script fields and log their arguments as text, so a test fills
 * `products`, `partners`, `refusedAccount` and `statistics`, runs a command, then reads `calls`,
 * `added`, `queries` and `historyTimes`. Each enumeration wraps a copy of the scripted vector,
 * taken at the time of the call, in ListedRecords, so later edits to the script do not reach an
 * iterator already returned. Both statistics calls share one queue and take one answer per call,
 * front first.
 */
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "service/soap/SoapManagementServiceSession.h"

// Hands out a fixed list of records.
template <typename Record>
class ListedRecords : public IForwardIterator<Record> {
public:
    explicit ListedRecords(std::vector<Record> records) : m_records(std::move(records)) {}
    // Copies the next record into `item` and advances; once every record has been handed out it
    // returns false, leaves `item` untouched, and keeps returning false.
    bool Next(Record& item) override {
        if (m_next >= m_records.size()) return false;
        item = m_records[m_next++];
        return true;
    }

private:
    std::vector<Record> m_records;
    // Index of the next record to hand out, from 0 up to the record count.
    size_t m_next = 0;
};

// A session for in-process cases of the cloud commands: the operations the
// commands call answer from the script and record what they were asked;
// every other one is the real SOAP session's, which sends nothing unless
// called. The visa names partner 12.
class ScriptedCloudSession : public SoapManagementServiceSession {
public:
    // The base gets a loopback address on port 1 and a no-op callback; the overrides below answer
    // without ever reaching the base.
    ScriptedCloudSession()
        : SoapManagementServiceSession("https://127.0.0.1:1/manserv", "", [] {}, 0, BrandingIdentityPair(),
                                       SessionOptions(), 0, false) {}

    std::string GetCurrentVisa() override { return "12-3-2-0-1000-fake-a-b-c-d"; }

    std::unique_ptr<IForwardIterator<ProductInfo>> EnumerateProducts(int32_t partnerId, bool currentPartnerOnly,
                                                                     FeatureMap&) override {
        // A bool goes through std::to_string as an integer, so EnumerateProducts(12, true) logs
        // "EnumerateProducts 12 1".
        calls.push_back("EnumerateProducts " + std::to_string(partnerId) + " " +
                        std::to_string(currentPartnerOnly));
        return std::make_unique<ListedRecords<ProductInfo>>(products);
    }
    std::unique_ptr<IForwardIterator<PartnerInfo>> EnumeratePartners(int32_t parentPartnerId, bool fetchRecursively,
                                                                     const PartnerFieldSet& fields) override {
        // The field set is logged as its raw value, so a test can check which fields the command
        // asked for.
        calls.push_back("EnumeratePartners " + std::to_string(parentPartnerId) + " " +
                        std::to_string(fetchRecursively) + " " + std::to_string(fields.ToRaw()));
        return std::make_unique<ListedRecords<PartnerInfo>>(partners);
    }
    // Whatever id is asked for, the answer carries that id, location 3 and a fixed name, and the
    // id is logged.
    PartnerInfo GetPartnerInfoById(int32_t partnerId) override {
        calls.push_back("GetPartnerInfoById " + std::to_string(partnerId));
        PartnerInfo self;
        self.Id = partnerId;
        self.LocationId = 3;
        self.Name = OptionalNonEmptyString("Acme");
        return self;
    }
    AddAccountInfo AddAccount(const AccountInfo& account, const StorageNodeInfo* homeNode,
                              const ShortLinkInfo* link) override {
        // The command must pass a home node and no link; anything else throws, so the test sees
        // the wrong call instead of a quiet success.
        if (homeNode == nullptr || link != nullptr) throw Exception("unexpected home node or link", 102);
        const std::string name = account.Name.Value().Get();
        // A name equal to `refusedAccount` throws the unique key error before `added` is touched,
        // so refused accounts never appear there.
        if (name == refusedAccount) throw Exception("Unique Key Error", 101);
        // Each entry reads, for example, "bob pw partner 12 location 3 product 5", with the
        // password in clear so tests can compare it.
        added.push_back(name + " " + account.Password.Value().Get() + " partner " +
                        std::to_string(account.PartnerId.Value()) + " location " +
                        std::to_string(account.LocationId.Value()) + " product " +
                        std::to_string(account.ProductId.Value()));
        return AddAccountInfo();
    }

    std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> EnumerateAccountStatistics(
        const AccountStatisticsQuery& query, Settings& totals) override {
        return Statistics(query, totals);
    }
    std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> EnumerateAccountHistoryStatistics(
        const AccountStatisticsQuery& query, UnixTime timeslice, Settings& totals) override {
        // The timeslice is recorded in seconds before the shared statistics path runs, so it is
        // kept even when that call throws.
        historyTimes.push_back(timeslice.Seconds());
        return Statistics(query, totals);
    }

    // Import script.
    std::vector<ProductInfo> products;
    std::vector<PartnerInfo> partners;
    std::string refusedAccount;
    // One line per enumeration or partner lookup, in call order.
    std::vector<std::string> calls;
    // One line per accepted account, in call order.
    std::vector<std::string> added;

    // Statistics script: each call takes the next answer (a failure text,
    // or totals and rows); the queries are recorded.
    struct StatisticsAnswer {
        // When not empty, the call throws with this text instead of answering.
        std::string failure;
        std::map<std::string, std::string> totals;
        std::vector<std::map<std::string, std::string>> rows;
    };
    // Consumed front first; an empty queue at call time makes the call throw.
    std::deque<StatisticsAnswer> statistics;
    std::vector<AccountStatisticsQuery> queries;
    std::vector<int64_t> historyTimes;

private:
    std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> Statistics(const AccountStatisticsQuery& query,
                                                                        Settings& totals) {
        // The query is recorded first, so calls that throw still show up in `queries`.
        queries.push_back(query);
        if (statistics.empty()) throw Exception("no scripted statistics", 102);
        const StatisticsAnswer answer = statistics.front();
        statistics.pop_front();
        // Failures throw with code 1704, unlike the 102 used when the script itself is short.
        if (!answer.failure.empty()) throw Exception(answer.failure, 1704);
        Settings fresh;
        for (const auto& [name, value] : answer.totals) fresh.GetMutableEntry(name).Set(value);
        // The caller's totals are replaced as a whole, not merged, so stale entries from an
        // earlier call cannot remain.
        totals = fresh;
        std::vector<AccountStatisticsInfo> rows;
        for (const auto& values : answer.rows) {
            AccountStatisticsInfo row;
            row.Settings = values;
            rows.push_back(row);
        }
        return std::make_unique<ListedRecords<AccountStatisticsInfo>>(rows);
    }
};
