/*
 * Builds the statistics part of ClusterAwareSoapManagementServiceSession out of thin forwarders.
 * Each method hands CallOnNodes three things: its own qualified name as text, a SoapCallKind, and
 * a lambda. The lambda makes the same call, with the same arguments, on the
 * ISoapManagementServiceSession it is given, viewed as IStatisticsService. Whatever the lambda
 * returns becomes the method's result, with no conversion, merging or checking in between. The
 * methods keep no state of their own, and none depends on another having been called first.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IStatisticsService: every operation forwarded to the current node.

std::unique_ptr<IForwardIterator<AccountStatisticsInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateAccountHistoryStatistics(const AccountStatisticsQuery& query,
                                                                            UnixTime timeslice, Settings& totals) {
    // The lambda captures query, timeslice and totals by reference, so it is only valid while this
    // method is still running. totals is an out parameter: it reaches the node's call as the same
    // reference, so whatever that call writes into it lands directly in the caller's object. The
    // caller owns the returned iterator, because it comes back as a unique_ptr.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAccountHistoryStatistics",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           // The static_cast picks IStatisticsService's member by name out of the
                           // node session's interfaces. Each forwarder in this file casts the same
                           // way.
                           return static_cast<IStatisticsService&>(node).EnumerateAccountHistoryStatistics(
                               query, timeslice, totals);
                       });
}

std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>>
ClusterAwareSoapManagementServiceSession::EnumerateStatisticsHistoryAggregateDescriptors() {
    // Takes no arguments, so the lambda uses nothing it captures. The list of descriptors is
    // whatever the node's call yields.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumerateStatisticsHistoryAggregateDescriptors",
        SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
            return static_cast<IStatisticsService&>(node).EnumerateStatisticsHistoryAggregateDescriptors();
        });
}

std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>>
ClusterAwareSoapManagementServiceSession::EnumeratePartnerRangeAggregatedStatisticsHistory(
    const PartnerRangeAggregatedStatisticsHistoryQuery& query) {
    // The query goes on by const reference and is not read or checked here. Any limits on its
    // partner range are left to the node's call.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumeratePartnerRangeAggregatedStatisticsHistory",
        SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
            return static_cast<IStatisticsService&>(node).EnumeratePartnerRangeAggregatedStatisticsHistory(query);
        });
}

std::unique_ptr<IForwardIterator<AccountStatisticsInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateAccountStatistics(const AccountStatisticsQuery& query,
                                                                     Settings& totals) {
    // Works like the history variant above but without a timeslice. totals is again filled through
    // the reference the caller passed.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAccountStatistics", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStatisticsService&>(node).EnumerateAccountStatistics(query, totals);
                       });
}

std::unique_ptr<IForwardIterator<ColumnInfo>> ClusterAwareSoapManagementServiceSession::EnumerateColumns(
    int32_t partnerId) {
    // partnerId is a by-value parameter, so the reference the lambda captures points at this
    // call's own copy of it.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateColumns", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStatisticsService&>(node).EnumerateColumns(partnerId);
                       });
}

std::unique_ptr<IAggregatedStatisticsHistory>
ClusterAwareSoapManagementServiceSession::EnumerateAggregatedStatisticsHistory(
    const AggregatedStatisticsHistoryQuery& query) {
    // Returns an IAggregatedStatisticsHistory rather than a forward iterator. The method returns
    // CallOnNodes' result directly, so that result must convert to this unique_ptr type.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAggregatedStatisticsHistory",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStatisticsService&>(node).EnumerateAggregatedStatisticsHistory(query);
                       });
}

std::unique_ptr<IForwardIterator<RecentAggregatedStatisticsHistoryInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateRecentAggregatedStatisticsHistory(
    const RecentAggregatedStatisticsHistoryQuery& query) {
    // The query is forwarded unchanged, and the node's iterator comes back as this method's
    // result.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumerateRecentAggregatedStatisticsHistory", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) {
            return static_cast<IStatisticsService&>(node).EnumerateRecentAggregatedStatisticsHistory(query);
        });
}

std::unique_ptr<IForwardIterator<TrialActivityIndicators>>
ClusterAwareSoapManagementServiceSession::EnumerateTrialActivityIndicators(const std::vector<int32_t>& query) {
    // The id vector is passed as it stands. An empty or duplicate-laden vector reaches the node
    // without any filtering at this layer.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateTrialActivityIndicators",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStatisticsService&>(node).EnumerateTrialActivityIndicators(query);
                       });
}

void ClusterAwareSoapManagementServiceSession::AddStatisticsHistoryAggregate(
    const StatisticsAggregateDescriptor& aggregate) {
    // Marked SoapCallKind::Changing. The method is void, and C++ allows returning a void
    // expression, so returning CallOnNodes' result compiles.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddStatisticsHistoryAggregate",
                       SoapCallKind::Changing, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStatisticsService&>(node).AddStatisticsHistoryAggregate(aggregate);
                       });
}

void ClusterAwareSoapManagementServiceSession::DeleteStatisticsHistoryAggregate(int32_t aggregateId) {
    // aggregateId is not checked here. An unknown id is handled, or rejected, only by the node's
    // call.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::DeleteStatisticsHistoryAggregate",
                       SoapCallKind::Changing, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStatisticsService&>(node).DeleteStatisticsHistoryAggregate(aggregateId);
                       });
}

void ClusterAwareSoapManagementServiceSession::UpdateStatistics(
    const std::string& token, const std::string& installationId, const CommonStatisticsEntry& commonStatisticsEntry,
    const StatisticsValues& commonStatistics, const PluginStatisticsEntry& backupPluginStatisticsEntry,
    const PluginStatisticsMap& backupPluginStatisticsMap, const PluginStatisticsEntry& restorePluginStatisticsEntry,
    const PluginStatisticsMap& restorePluginStatisticsMap) {
    // All eight arguments go through by const reference in their declared order. Swapping the
    // backup and restore pairs would not fail to compile, since each pair has the same types.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::UpdateStatistics", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStatisticsService&>(node).UpdateStatistics(
                               token, installationId, commonStatisticsEntry, commonStatistics,
                               backupPluginStatisticsEntry, backupPluginStatisticsMap, restorePluginStatisticsEntry,
                               restorePluginStatisticsMap);
                       });
}

bool ClusterAwareSoapManagementServiceSession::GetCommonStatisticsByToken(const std::string& token,
                                                                          CommonStatisticsEntry& commonStatisticsEntry,
                                                                          StatisticsValues* statistics) {
    // The bool result comes from the node's call. commonStatisticsEntry is filled through the
    // caller's reference. The statistics pointer is passed on as given, null included, with no
    // check at this layer.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetCommonStatisticsByToken", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStatisticsService&>(node).GetCommonStatisticsByToken(
                               token, commonStatisticsEntry, statistics);
                       });
}
