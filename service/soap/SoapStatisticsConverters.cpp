/*
 * Converts account statistics queries into their two wire forms and converts statistics replies
 * back into records. A shared template fills the members that both query forms have. The current
 * form adds a checked selection mode, and the history form has none.
 */
#include "service/soap/SoapStatisticsConverters.h"

#include <cstring>
#include <type_traits>

#include "base/Exception.h"

namespace {

template <typename Wire>
Wire StatisticsQueryToSoap(const AccountStatisticsQuery& query) {
    Wire wire;
    wire.partnerId = query.PartnerId;
    wire.filter = query.Filter;
    wire.startRecordNumber = query.StartRecordNumber;
    wire.recordsCount = query.RecordsCount;
    wire.orderBy = query.OrderBy;
    wire.columns.string = query.Columns;
    wire.totals.string = query.Totals;
    return wire;
}

}  // namespace

mansvc_15_0_0__AccountStatisticsQuery AccountStatisticsQueryToSoap(const AccountStatisticsQuery& query) {
    auto wire = StatisticsQueryToSoap<mansvc_15_0_0__AccountStatisticsQuery>(query);
    const int32_t mode = query.SelectionMode;
    // The mode is checked after the common members are filled. An unknown mode throws
    // SpecificException<105>, and the partly built request is discarded with it.
    if (mode != AccountStatisticsSelectionMode::Merged && mode != AccountStatisticsSelectionMode::PerInstallation) {
        ThrowSpecificException105(MessageStream() << "Cannot send account statistics selection mode " << mode << ".");
    }
    wire.selectionMode = static_cast<mansvc_15_0_0__AccountStatisticsSelectionMode>(mode);
    return wire;
}

mansvc__AccountStatisticsQuery AccountHistoryStatisticsQueryToSoap(const AccountStatisticsQuery& query) {
    return StatisticsQueryToSoap<mansvc__AccountStatisticsQuery>(query);
}

AccountStatisticsInfo AccountStatisticsInfoFromSoap(const mansvc_16_7_1__AccountStatisticsInfo& wire) {
    AccountStatisticsInfo info;
    for (const mansvc__PairOfStrings& pair : wire.accountStatisticsInfoItem.pair) info.Settings[pair.first] = pair.second;
    if (wire.accountId != nullptr) info.AccountId = *wire.accountId;
    if (wire.partnerId != nullptr) info.PartnerId = *wire.partnerId;
    AccountFlagSet flags;
    if (wire.flags != nullptr) {
        for (const mansvc_16_7_1__AccountFlag& flag : wire.flags->string) {
            // A plain C enum may hold any number: check its bytes.
            std::underlying_type_t<mansvc_16_7_1__AccountFlag> position = 0;
            std::memcpy(&position, &flag, sizeof position);
            // Flag numbers are positions in the flag set. A number above AutoDeployed throws, and
            // the info built so far is lost with it.
            if (position > static_cast<decltype(position)>(AccountFlags::AutoDeployed)) {
                ThrowSpecificException105(MessageStream() << "Cannot convert account flag " << position << ".");
            }
            flags.Set(static_cast<AccountFlags::Enum>(position));
        }
    }
    info.Flags = flags;
    return info;
}

void StatisticsTotalsFromSoap(const mansvc__TotalStatisticsInfo& wire, Settings& totals) {
    // The pairs are gathered into a fresh store that is assigned at the end. This drops everything
    // the caller's store held before, including names this reply lacks.
    Settings fresh;
    for (const mansvc__PairOfStrings& pair : wire.totalStatisticsInfoItem.pair) {
        fresh.GetMutableEntry(pair.first).Set(pair.second);
    }
    totals = fresh;
}
