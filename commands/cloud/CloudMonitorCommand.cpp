#include "commands/cloud/CloudMonitorCommand.h"

#include <ctime>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "base/Exception.h"
#include "service/session/ManagementSessionOpener.h"
#include "commands/cloud/CloudConstants.h"
#include "commands/cloud/CloudConverters.h"
#include "core/config/Settings.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/IClock.h"
#include "model/AccountStatisticsQuery.h"
#include "model/StatisticsFields.h"

namespace cloud {

namespace {

// Every history query asks for this one time slice.
constexpr int64_t kMonitorHistoryTime = 1358640000;  // 2013-01-20 00:00:00 UTC
constexpr int32_t kMonitorDefaultPeriod = 300;
constexpr int32_t kMonitorShortestPeriod = 20;
constexpr int32_t kMonitorQueryPartner = 1;
// The total-selected-size column: data source 9, slot 3.
constexpr int32_t kMonitorSelectedSource = 9;
constexpr int32_t kMonitorSelectedSlot = 3;

std::string UsedColumn() { return StatisticsFieldShortName(StatisticsField::UsedStorage); }
std::string SelectedColumn() {
    return PluginStatisticsFieldShortName(kMonitorSelectedSource, kMonitorSelectedSlot, false);
}

// A total as the settings store reads it: missing fails, a text that is no
// number reads as its leading digits or 0.
int64_t Total(const Settings& totals, const std::string& name) {
    const Settings::Entry entry = totals.GetEntry(name);
    entry.Get();  // fails for a missing total
    return entry.GetInt64(0);
}

CloudSample WholeCloudSample(ISoapManagementServiceSession& session) {
    AccountStatisticsQuery all;
    all.PartnerId = kMonitorQueryPartner;
    all.RecordsCount = 1;
    all.Totals = {StatSumUsColumn, StatSumT3Column, StatCountColumn};
    Settings allTotals;
    session.EnumerateAccountStatistics(all, allTotals).reset();

    AccountStatisticsQuery clients;
    clients.PartnerId = kMonitorQueryPartner;
    clients.Filter = "VN != ''";
    clients.RecordsCount = 1;
    clients.Totals = {StatCountColumn};
    Settings clientTotals;
    session.EnumerateAccountStatistics(clients, clientTotals).reset();

    CloudSample sample;
    sample.used = Total(allTotals, StatSumUsColumn);
    sample.selected = Total(allTotals, StatSumT3Column);
    sample.accounts = static_cast<int32_t>(Total(allTotals, StatCountColumn));
    sample.clientAccounts = static_cast<int32_t>(Total(clientTotals, StatCountColumn));
    return sample;
}

CloudSample PartnerSample(ISoapManagementServiceSession& session, int32_t partnerId) {
    AccountStatisticsQuery history;
    history.PartnerId = partnerId;
    history.Columns = {StatisticsFieldShortName(StatisticsField::AccountName), UsedColumn(), SelectedColumn()};
    Settings totals;
    auto records =
        session.EnumerateAccountHistoryStatistics(history, UnixTime::FromSeconds(kMonitorHistoryTime), totals);
    CloudSample sample;
    AccountStatisticsInfo record;
    while (records->Next(record)) {
        Settings values;
        for (const auto& [name, value] : record.Settings) values.GetMutableEntry(name).Set(value);
        ++sample.accounts;
        sample.used += Total(values, UsedColumn());
        sample.selected += Total(values, SelectedColumn());
    }
    return sample;
}

bool Moved(int64_t previous, int64_t current, const CloudMonitorSettings& settings) {
    if (previous == current) return false;
    if (!settings.wholeCloud) return true;
    const __int128 larger = std::max(previous, current);
    const __int128 smaller = std::min(previous, current);
    // In 128 bits: byte totals times a percentage overflow 64.
    return larger - smaller >= larger * settings.thresholdPercent / 100;
}

std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        throw Exception("CloudMonitorCommand::Execute: The local time cannot be determined.", 101);
    }
    std::ostringstream text;
    text << std::put_time(&local, "%Y-%m-%d %H:%M:%S");
    return text.str();
}

}  // namespace

CloudMonitorSettings::CloudMonitorSettings(const CloudMonitorCommandArguments& arguments)
    : periodSeconds(arguments.timeout > kMonitorShortestPeriod ? arguments.timeout : kMonitorDefaultPeriod),
      thresholdPercent(arguments.differencePercent > 0 ? arguments.differencePercent : 1),
      wholeCloud(arguments.partnerId <= 0),
      partnerId(arguments.partnerId) {}

CloudMonitorCommand::CloudMonitorCommand() {
    for (const auto& [name, member] :
         {std::pair{"difference-percent", &CloudMonitorCommandArguments::differencePercent},
          std::pair{"timeout", &CloudMonitorCommandArguments::timeout},
          std::pair{"partner-id", &CloudMonitorCommandArguments::partnerId}}) {
        CommandLine::AddMemberArgument<CloudMonitorCommandArguments, int32_t>(
            m_arguments, name, member, &CloudConverters::ConvertInt32)
            .ValueName("<NUMBER>")
            .Optional();
    }
}

std::string CloudMonitorCommand::Description(bool) const { return std::string(); }

void CloudMonitorCommand::Execute(bool, const CloudMonitorCommandArguments& record) {
    const CloudMonitorSettings settings(record);
    std::cout << CloudMonitorHeader(settings) << '\n' << std::flush;
    std::unique_ptr<ManagementSessionHolder> holder = OpenManagementSession(ManagementProtocol::Soap);
    CloudMonitorLoop loop;
    loop.sleep = [](int64_t milliseconds) { GetClock().SleepFor(milliseconds); };
    RunCloudMonitor(holder->GetSession(), settings, std::cout, loop);
}

bool IsCloudBounce(const CloudSample& previous, const CloudSample& current, const CloudMonitorSettings& settings) {
    return Moved(previous.accounts, current.accounts, settings) ||
           Moved(previous.clientAccounts, current.clientAccounts, settings) ||
           Moved(previous.selected, current.selected, settings) || Moved(previous.used, current.used, settings);
}

std::string CloudMonitorHeader(const CloudMonitorSettings& settings) {
    std::string text = "Monitoring cloud every " + std::to_string(settings.periodSeconds) + " sec for indicators ";
    if (settings.wholeCloud) return text + "difference of " + std::to_string(settings.thresholdPercent) + "%";
    return text + "difference";
}

void RunCloudMonitor(ISoapManagementServiceSession& session, const CloudMonitorSettings& settings,
                     std::ostream& out, const CloudMonitorLoop& loop) {
    CloudSample previous;
    for (int64_t cycle = 0; loop.cycleLimit < 0 || cycle < loop.cycleLimit; ++cycle) {
        try {
            const CloudSample sample =
                settings.wholeCloud ? WholeCloudSample(session) : PartnerSample(session, settings.partnerId);
            const bool bounce = cycle > 0 && IsCloudBounce(previous, sample, settings);
            std::ostringstream line;
            line << " Used: " << sample.used << " Accs: " << sample.accounts << " Comm: " << sample.clientAccounts
                 << " Sel: " << sample.selected << ' ' << (bounce ? "BOUNCE" : "");
            out << LocalTimeNow() << line.str() << '\n' << std::flush;
            LogRecordStart(LogLevel::Log) << line.str();
            previous = sample;
        } catch (const std::exception& failure) {
            out << "EXCEPTION: " << failure.what() << '\n' << std::flush;
        }
        loop.sleep(static_cast<int64_t>(settings.periodSeconds) * 1000);
    }
}

}  // namespace cloud
