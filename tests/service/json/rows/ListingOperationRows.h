/*
 * Builds the rows for the session's listing calls whose wire forms differ from one another:
 * permissions, roles, the environment, partner lists and trees, partner history and statistics
 * histories. DrainListingRows takes each owned enumerator and turns it into a vector.
 * ListingFields builds a partner field set from raw field numbers. The rows show how sets, ranges
 * and filters are written, how absent or null values read back as defaults, and how a statistics
 * history answers an aggregate id it never received.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "tests/service/json/OperationRow.h"

// Every record of an owned enumerator; a missing enumerator is a failure.
template <typename T>
std::vector<T> DrainListingRows(std::unique_ptr<IForwardIterator<T>> items) {
    // A null enumerator is recorded as a non-fatal failure and yields an empty vector. The calling
    // check keeps running, and its own size checks report the rest.
    if (items == nullptr) {
        ADD_FAILURE() << "no enumerator";
        return {};
    }
    return DrainOperationRows(*items);
}

// Each number is cast straight to the field enum, with no range check, and set in the field set.
inline PartnerFieldSet ListingFields(std::initializer_list<int> numbers) {
    PartnerFieldSet fields;
    for (int number : numbers) fields.Set(static_cast<PartnerFieldType::Enum>(number));
    return fields;
}

// Permissions, roles, the environment and the partner and statistics
// listings whose forms are their own.
inline std::vector<OperationRow> ListingOperationRows() {
    // The set goes out ascending, so {21, 0, 3} appears as [0,3,21] in each expected params below
    // that uses fields.
    const PartnerFieldSet fields = ListingFields({21, 0, 3});
    return {

        {"EnumeratePermissions", R"({"result":[{"Entity":"Account","Rights":5}]})",
         [](auto& s) {
             // The entity arrives as a name and is read into its numeric form. Rights passes
             // through as a number.
             const auto permissions = DrainListingRows(s.EnumeratePermissions());
             ASSERT_EQ(permissions.size(), 1u);
             EXPECT_EQ(permissions[0], (ActionPermission{1, 5}));
         },
         "null"},
        {"EnumerateUserRoles", R"({"result":[{"Id":3,"Name":"Admin"}]})",
         [](auto& s) { EXPECT_EQ(DrainListingRows(s.EnumerateUserRoles()), (std::vector<UserRoleInfo>{{3, "Admin"}})); },
         "null"},
        {"GetEffectiveEnvironmentInfo", R"({"result":{"IsDirectDebtorPartner":true,"Permissions":[{"Rights":1}]}})",
         [](auto& s) {
             // Filled through an out parameter rather than returned. The Permissions list nested
             // in the reply is read as well.
             EffectiveEnvironmentInfo environment;
             s.GetEffectiveEnvironmentInfo(environment);
             EXPECT_TRUE(environment.IsDirectDebtorPartner);
             ASSERT_EQ(environment.Permissions.size(), 1u);
             EXPECT_EQ(environment.Permissions[0].Rights, 1);
         },
         "null"},
        {"EnumeratePartnerStateTransitions",
         R"({"result":[{"OldState":"Expired","Action":"Reject"},{}]})",
         [](auto& s) {
             // Names in the reply are read into enum values, and a missing NewState stays not
             // present. The empty second object reads as a default transition rather than being
             // skipped.
             const auto transitions = DrainListingRows(s.EnumeratePartnerStateTransitions());
             ASSERT_EQ(transitions.size(), 2u);
             EXPECT_EQ(transitions[0].OldState.Value(), 7);
             EXPECT_EQ(transitions[0].Action.Value(), 1);
             EXPECT_FALSE(transitions[0].NewState.IsPresent());
             EXPECT_EQ(transitions[1], PartnerStateTransitionInfo());
         },
         "null"},
        {"EnumeratePartners", R"({"result":[{"Id":8},{"Id":9}]})",
         [=](auto& s) { EXPECT_EQ(DrainListingRows(s.EnumeratePartners(5, true, fields)).size(), 2u); },
         R"({"fetchRecursively":true,"fields":[0,3,21],"parentPartnerId":5})"},
        {"EnumeratePartners", "{}",
         [](auto& s) { EXPECT_TRUE(DrainListingRows(s.EnumeratePartners(5, false, PartnerFieldSet())).empty()); },
         R"({"fetchRecursively":false,"fields":null,"parentPartnerId":5})"},
        {"GetPartnerTree", R"({"result":{"Info":{"Id":5},"ActualChildCount":3,"Children":[{"Info":{"Id":6}}]}})",
         [=](auto& s) {
             // An empty filter string is still sent, as "", while a default PartnerFilter goes out
             // as null. ActualChildCount is taken from the reply (3), not counted from the one
             // child listed.
             const PartnerTreeNode tree = s.GetPartnerTree(5, fields, "", 10, PartnerFilter());
             EXPECT_EQ(tree.Info.Id.Value(), 5);
             EXPECT_EQ(tree.ActualChildCount, 3u);
             ASSERT_EQ(tree.Children.size(), 1u);
             EXPECT_EQ(tree.Children[0].Info.Id.Value(), 6);
         },
         R"({"childrenLimit":10,"fields":[0,3,21],"filter":"","partnerFilter":null,"partnerId":5})"},
        {"EnumerateChildPartners", "{}",
         [](auto& s) {
             // A reply without a result reads as a default tree, and a default ListRange goes out
             // as null.
             EXPECT_EQ(s.EnumerateChildPartners(5, PartnerFieldSet(), ListRange(), PartnerFilter()),
                       PartnerTreeNode());
         },
         R"({"fields":null,"partnerFilter":null,"partnerId":5,"range":null})"},
        {"EnumerateChildPartners", R"({"result":{"ActualChildCount":40}})",
         [](auto& s) {
             // Only NamePattern is set, so the filter goes out with that key alone. ListRange{20,
             // 10} goes out as Offset 20 and Size 10; in the next row ListRange{0, 25} drops the
             // zero Offset and sends only Size.
             PartnerFilter filter;
             filter.NamePattern = "a*";
             EXPECT_EQ(s.EnumerateChildPartners(5, ListingFields({1}), ListRange{20, 10}, filter).ActualChildCount,
                       40u);
         },
         R"({"fields":[1],"partnerFilter":{"NamePattern":"a*"},"partnerId":5,"range":{"Offset":20,"Size":10}})"},
        {"EnumerateChildPartners", "{}",
         [](auto& s) { s.EnumerateChildPartners(5, PartnerFieldSet(), ListRange{0, 25}, PartnerFilter()); },
         R"({"fields":null,"partnerFilter":null,"partnerId":5,"range":{"Size":25}})"},
        {"GetPartnerInfoHistory", R"({"result":[[{"Id":4},{"Timestamp":86400}],[{"Id":4},{}]]})",
         [=](auto& s) {
             // Each history entry is a two-element array: the partner record, then an object
             // holding its Timestamp in seconds. An empty second object leaves Timestamp not
             // present.
             const auto history = DrainListingRows(s.GetPartnerInfoHistory(4, fields));
             ASSERT_EQ(history.size(), 2u);
             EXPECT_EQ(history[0].Partner.Id.Value(), 4);
             EXPECT_EQ(history[0].Timestamp.Value(), UnixTime::FromSeconds(86400));
             EXPECT_FALSE(history[1].Timestamp.IsPresent());
         },
         R"({"fields":[0,3,21],"partnerId":4})"},
        {"EnumerateAggregatedStatisticsHistory",
         R"({"result":{"collectionIndex":[7,3,7],"registry":[[3,[{"timestamp":10,"data":4}]],[7,[]]]}})",
         [](auto& s) {
             // The query {2, 1, 9, {3}} goes out as PartnerId 2, From 1, To 9 and Aggregates [3].
             // The reply's collectionIndex [7,3,7] names the aggregates, and GetAggregateIds
             // returns them sorted, once each: {3, 7}. Series 3 holds one point and series 7 none.
             // Asking for 9, which the reply never named, throws.
             const auto history =
                 s.EnumerateAggregatedStatisticsHistory({2, UnixTime::FromSeconds(1), UnixTime::FromSeconds(9), {3}});
             ASSERT_NE(history, nullptr);
             EXPECT_EQ(history->GetAggregateIds(), (std::vector<int32_t>{3, 7}));
             const auto points = DrainListingRows(history->EnumerateSeries(3));
             ASSERT_EQ(points.size(), 1u);
             EXPECT_EQ(points[0], (TimeSeriesPoint{UnixTime::FromSeconds(10), 4}));
             EXPECT_TRUE(DrainListingRows(history->EnumerateSeries(7)).empty());
             EXPECT_THROW(history->EnumerateSeries(9), SpecificException<105>);
         },
         R"({"query":{"Aggregates":[3],"From":1,"PartnerId":2,"To":9}})"},
        {"EnumerateAggregatedStatisticsHistory", "{}",
         [](auto& s) {
             // With no result in the reply a history is still returned. It holds no ids, and any
             // series lookup throws.
             const auto history = s.EnumerateAggregatedStatisticsHistory({});
             ASSERT_NE(history, nullptr);
             EXPECT_TRUE(history->GetAggregateIds().empty());
             EXPECT_THROW(history->EnumerateSeries(0), SpecificException<105>);
         },
         ""},
        {"EnumerateRecentAggregatedStatisticsHistory",
         R"({"result":[{"PartnerId":2,"AggregateId":3,"AggregatedInfo":{"timestamp":10,"data":-4}}]})",
         [](auto& s) {
             // These lists keep the caller's order: Aggregates {3, 1} go out as [3,1], unlike the
             // sorted sets elsewhere. The nested AggregatedInfo is flattened into the time and the
             // data, and the negative data value is read as is.
             EXPECT_EQ(DrainListingRows(s.EnumerateRecentAggregatedStatisticsHistory({{2}, {3, 1}})),
                       (std::vector<RecentAggregatedStatisticsHistoryInfo>{{2, 3, UnixTime::FromSeconds(10), -4}}));
         },
         R"({"query":{"Aggregates":[3,1],"Partners":[2]}})"},
        {"EnumerateTrialActivityIndicators", R"({"result":[{"PartnerId":4,"MaxClients":7}]})",
         [](auto& s) {
             // Partners {4, 2} likewise go out unsorted, as [4,2]. Only PartnerId and MaxClients
             // are checked.
             const auto indicators = DrainListingRows(s.EnumerateTrialActivityIndicators({4, 2}));
             ASSERT_EQ(indicators.size(), 1u);
             EXPECT_EQ(indicators[0].PartnerId, 4);
             EXPECT_EQ(indicators[0].MaxClients, 7);
         },
         R"({"query":{"Partners":[4,2]}})"},
        {"EnumerateAllowedUpdatePackageVersions", R"({"result":[{"Platform":"linux"},null,{"Major":2,"Build":5}]})",
         [](auto& s) {
             // Each version part missing from an object reads as zero, or as an empty platform. A
             // null entry reads as a default Version, so three reply entries give three versions.
             EXPECT_EQ(DrainListingRows(s.EnumerateAllowedUpdatePackageVersions(4)),
                       (std::vector<Version>{Version("linux", 0, 0, 0, 0), Version(), Version("", 2, 0, 5, 0)}));
         },
         R"({"partnerId":4})"},
        {"EnumeratePartnerProperties", R"({"result":[{"Id":1,"Name":"Code","Key":"code"},{}]})",
         [](auto& s) {
             // The second, empty object reads as a default property, not as a skipped entry.
             const auto properties = DrainListingRows(s.EnumeratePartnerProperties());
             ASSERT_EQ(properties.size(), 2u);
             EXPECT_EQ(properties[0], (PartnerPropertyInfo{1, std::string("Code"), std::string("code")}));
             EXPECT_EQ(properties[1], PartnerPropertyInfo());
         },
         "null"},
    };
}
