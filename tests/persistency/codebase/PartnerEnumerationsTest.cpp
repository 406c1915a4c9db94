// Partner enumerations: children, ancestors, versions, removed partners
// of a period and children at a time.
#include <gtest/gtest.h>

#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Day(d) is 1000000 + d * 86400 seconds, so Day(0) is 1000000 and Day(2) is 1172800; whole days
// after a fixed base keep every test time positive and in order.
OptionalValue<UnixTime> Day(int64_t day) { return UnixTime::FromSeconds(1000000 + day * 86400); }

// Each test gets a store over the fixture folder's factory, and the helpers build small partner
// trees whose ids follow call order.
class PartnerEnumerationsTest : public FolderFixture {
protected:
    // Open must run before any add or enumeration; m_partners is built from m_factory when the
    // member is initialised, so Open is the only step left for SetUp.
    void SetUp() override { m_partners.Open(nullptr); }

    // Returns the id the store assigns, 1 for the first add in a fresh folder, which is why the
    // tests number partners by call order. MailFrom is name + "@x" and RegionId is 40 + parentId,
    // so a child of partner 1 gets region 41 and the tests can tell records apart by these values.
    int32_t Add(const std::string& name, int32_t parentId, OptionalValue<UnixTime> time = Day(0),
                PartnerState::Enum state = PartnerState::Registered) {
        PartnerInfo partner;
        partner.Name = NameText(OptionalNonEmptyString(name));
        partner.ParentId = parentId;
        partner.Level = PartnerLevel::Reseller;
        partner.State = state;
        partner.MailFrom = name + "@x";
        AdvancedPartnerPropertiesInfo advanced;
        advanced.RegionId = 40 + parentId;
        partner.AdvancedPartnerProperties = advanced;
        return m_partners.AddPartner(partner, time);
    }
    // Only the id and what the edit lambda sets reach ModifyPartner, so each call adds one version
    // that differs from the last only in those members.
    void Change(int32_t id, OptionalValue<UnixTime> time, std::function<void(PartnerInfo&)> edit) {
        PartnerInfo change;
        change.Id = id;
        edit(change);
        m_partners.ModifyPartner(change, time);
    }
    // Consumes the enumerator and keeps the ids in the order it yields them.
    template <typename It>
    static std::vector<int32_t> Ids(It& iterator) {
        std::vector<int32_t> ids;
        for (const PartnerInfo& p : Drain(iterator)) ids.push_back(p.Id.Value());
        return ids;
    }

    PartnerPersistencyCodeBase m_partners{m_factory};
};

// Partner 3 moves from parent 1 to parent 4 at Day(1), so children of 1 list only 2 and children
// of 4 list only 3. An empty field set still fills Level but leaves Name and MailFrom absent;
// asking for Memo brings MailFrom back.
TEST_F(PartnerEnumerationsTest, ChildrenAllPartnersAndTheirFields) {
    Add("root", 0);     // 1
    Add("a", 1);        // 2
    Add("b", 1);        // 3
    Add("other", 0);    // 4
    Change(3, Day(1), [](PartnerInfo& p) { p.ParentId = 4; });
    auto children = m_partners.EnumerateChildPartners(1, PartnerFieldSet());
    const auto listed = Drain(*children);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Id.Value(), 2);
    EXPECT_EQ(listed[0].Level.Value(), PartnerLevel::Reseller);
    EXPECT_FALSE(listed[0].Name.IsPresent());
    EXPECT_FALSE(listed[0].MailFrom.IsPresent());
    auto moved = m_partners.EnumerateChildPartners(4, PartnerFieldSet().Set(PartnerFieldType::Memo));
    const auto withMemo = Drain(*moved);
    ASSERT_EQ(withMemo.size(), 1u);
    EXPECT_EQ(withMemo[0].MailFrom.Value(), "b@x");
    auto none = m_partners.EnumerateChildPartners(2, PartnerFieldSet());
    EXPECT_TRUE(Drain(*none).empty());
    // After 2 is removed, 1, 4 and 3 remain; 3 comes last because its Day(1) change appended its
    // current version after 4's.
    m_partners.RemovePartner(2, Day(2));
    auto all = m_partners.EnumeratePartners();
    EXPECT_EQ(Ids(*all), (std::vector<int32_t>{1, 4, 3}));  // current versions in file order
}

// The chain starts with the partner itself and follows parent ids up to a partner whose parent is
// 0. Once 1 gets parent 3, the walk 3, 2, 1, 3, ... never reaches 0 and the enumeration stops
// after seven items. An unknown id fails only when Next is called, not when the enumerator is
// created.
TEST_F(PartnerEnumerationsTest, AncestorsEndAtTheRootOrAfterSevenInACycle) {
    Add("root", 0);
    Add("a", 1);
    Add("b", 2);
    auto chain = m_partners.EnumerateAncestorPartners(3);
    EXPECT_EQ(Ids(*chain), (std::vector<int32_t>{3, 2, 1}));
    auto root = m_partners.EnumerateAncestorPartners(1);
    EXPECT_EQ(Ids(*root), (std::vector<int32_t>{1}));
    Change(1, Day(1), [](PartnerInfo& p) { p.ParentId = 3; });
    auto cycle = m_partners.EnumerateAncestorPartners(3);
    EXPECT_EQ(Drain(*cycle).size(), 7u);
    auto missing = m_partners.EnumerateAncestorPartners(9);
    PartnerInfo item;
    EXPECT_EQ(CatchFailure([&] { missing->Next(item); }).code, 1802);
}

// Listing by parent yields current children only: 4 is removed, and 2 appears once although it has
// two versions. Listing by ids {3, 1} yields 1 first, then 3 with region 41, not the order the ids
// were given. An empty id list yields nothing, and a removed id fails on Next.
TEST_F(PartnerEnumerationsTest, AdvancedPropertiesOfCurrentChildrenAndOfGivenPartners) {
    Add("root", 0);  // 1
    Add("a", 1);     // 2
    Add("b", 1);     // 3
    Add("c", 1);     // 4
    Change(2, Day(1), [](PartnerInfo& p) { p.Discount = 1; });
    m_partners.RemovePartner(4, Day(2));
    auto byParent = m_partners.EnumerateAdvancedPartnerProperties(1);
    const auto children = Drain(*byParent);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].PartnerId.Value(), 2);
    EXPECT_EQ(children[0].RegionId.Value(), 41);
    EXPECT_EQ(children[1].PartnerId.Value(), 3);
    auto byIds = m_partners.EnumerateAdvancedPartnerPropertiesInfosByPartnerIds({3, 1});
    const auto listed = Drain(*byIds);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].PartnerId.Value(), 1);
    EXPECT_EQ(listed[1].RegionId.Value(), 41);
    auto empty = m_partners.EnumerateAdvancedPartnerPropertiesByPartnerIds({});
    EXPECT_TRUE(Drain(*empty).empty());
    auto removed = m_partners.EnumerateAdvancedPartnerPropertiesByPartnerIds({4});
    AdvancedPartnerPropertiesInfoWithId item;
    EXPECT_EQ(CatchFailure([&] { removed->Next(item); }).code, 1802);
}

// Partner 1 has three versions (add at Day(0), change at Day(1), removal at Day(2)) and partner 2
// has one, giving 4 in all. The removal counts as a version with its own time. An unknown id gives
// an empty list, not a failure.
TEST_F(PartnerEnumerationsTest, VersionsComeWithTheirTimes) {
    Add("a", 0, Day(0));
    Change(1, Day(1), [](PartnerInfo& p) { p.Discount = 1; });
    m_partners.RemovePartner(1, Day(2));
    Add("b", 0, Day(3));
    auto all = m_partners.EnumerateAllPartnerVersions(PartnerFieldSet());
    EXPECT_EQ(DrainPairs(*all).size(), 4u);
    auto mine = m_partners.EnumeratePartnerVersions(1, PartnerFieldSet().Set(PartnerFieldType::Discount));
    const auto versions = DrainPairs(*mine);
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(versions[0].second, Day(2));  // the removal, newest first
    EXPECT_EQ(versions[1].first.Discount.Value(), 1);
    EXPECT_EQ(versions[2].second, Day(0));
    auto nobody = m_partners.EnumeratePartnerVersions(9, PartnerFieldSet());
    EXPECT_TRUE(DrainPairs(*nobody).empty());
}

// For the period Day(10) to Day(45) under root 1, the removals come in time order: 3 (Day 30), 2
// (31), 4 (32), 5 (33), 7 (40). Partner 8 was removed before the period, 6 hangs under root 0, and
// 7 counts as a grandchild through 5. The IsReal flags differ: 4 was once InProduction and 2
// stayed in trial for 31 days, both real, while 3 stayed in trial for 30 days and 5 was never in
// trial, neither real.
TEST_F(PartnerEnumerationsTest, RemovedPartnersOfAPeriodUnderARootAndWhetherTheyWereReal) {
    Add("root", 0, Day(0));                                       // 1
    Add("trial 31", 1, Day(0), PartnerState::InTrial);            // 2
    Add("trial 30", 1, Day(0), PartnerState::InTrial);            // 3
    Add("production", 1, Day(0), PartnerState::InTrial);          // 4
    Add("never", 1, Day(0));                                      // 5
    Add("elsewhere", 0, Day(0));                                  // 6
    Add("grandchild", 5, Day(0), PartnerState::InTrial);          // 7
    Add("early", 1, Day(0));                                      // 8
    m_partners.RemovePartner(8, Day(1));                          // before the period
    Change(4, Day(5), [](PartnerInfo& p) { p.State = PartnerState::InProduction; });
    Change(4, Day(6), [](PartnerInfo& p) { p.State = PartnerState::InTrial; });
    m_partners.RemovePartner(2, Day(31));
    m_partners.RemovePartner(3, Day(30));
    m_partners.RemovePartner(4, Day(32));
    m_partners.RemovePartner(5, Day(33));
    m_partners.RemovePartner(6, Day(33));
    m_partners.RemovePartner(7, Day(40));
    m_partners.RemovePartner(1, Day(50));

    auto removed = m_partners.EnumerateRemovedPartners(1, Day(10).Value(), Day(45).Value());
    std::vector<std::pair<int32_t, bool>> found;
    for (const RemovedPartnerInfo& r : Drain(*removed)) found.emplace_back(r.Info.Id.Value(), r.IsReal);
    EXPECT_EQ(found, (std::vector<std::pair<int32_t, bool>>{{3, false}, {2, true}, {4, true}, {5, false}, {7, true}}));

    // Only the root's own removal at Day(50) falls in this period, and it comes back with its
    // removal time and its last version's fields.
    auto withRoot = m_partners.EnumerateRemovedPartners(1, Day(45).Value(), Day(60).Value());
    const auto root = Drain(*withRoot);
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].Info.Id.Value(), 1);
    EXPECT_EQ(root[0].RemovalTimestamp, Day(50).Value());
    EXPECT_EQ(root[0].Info.MailFrom.Value(), "root@x");

    // A period after every version yields nothing, not the last version read.
    auto after = m_partners.EnumerateRemovedPartners(1, Day(100).Value(), Day(200).Value());
    EXPECT_TRUE(Drain(*after).empty());
}

// At Day(2), children 2, 3 and 4 exist (5 only comes at Day(9)), and 2 shows its Day(1) version
// with discount 0. At Day(5), 3 has been removed and 4 has moved under 2, both at Day(4), so only
// 2 is left, now with discount 7. At Day(10), 5 has joined.
TEST_F(PartnerEnumerationsTest, ChildrenAsTheyWereAtATime) {
    Add("root", 0, Day(0));   // 1
    Add("stays", 1, Day(1));  // 2
    Add("goes", 1, Day(1));   // 3
    Add("moves", 1, Day(1));  // 4
    Add("late", 1, Day(9));   // 5
    Change(2, Day(3), [](PartnerInfo& p) { p.Discount = 7; });
    m_partners.RemovePartner(3, Day(4));
    Change(4, Day(4), [](PartnerInfo& p) { p.ParentId = 2; });
    auto atTwo = m_partners.EnumeratePartnersAtTime(1, Day(2).Value());
    const auto early = Drain(*atTwo);
    ASSERT_EQ(early.size(), 3u);
    EXPECT_EQ(early[0].Discount.Value(), 0);
    EXPECT_EQ(early[0].MailFrom.Value(), "stays@x");
    auto atFive = m_partners.EnumeratePartnersAtTime(1, Day(5).Value());
    const auto later = Drain(*atFive);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].Id.Value(), 2);
    EXPECT_EQ(later[0].Discount.Value(), 7);
    auto atTen = m_partners.EnumeratePartnersAtTime(1, Day(10).Value());
    EXPECT_EQ(Ids(*atTen), (std::vector<int32_t>{2, 5}));
}

}  // namespace
