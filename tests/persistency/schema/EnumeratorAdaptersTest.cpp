/*
 * Tests adapters that wrap a forward iterator and take ownership of it: a filter that drops
 * repeated identifiers, a sort by account node priority, and a field mask applied to each partner
 * of a partner-and-time iterator. The test iterators hand out fixed records and set a caller's
 * flag when destroyed. Each test can therefore check when an adapter gives its input up. The mask
 * function is also run directly over a partner with every member set, to check which members
 * survive each single field type.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/UserInfo.h"
#include "persistency/schema/FilteringEnumerator.h"
#include "persistency/schema/PartnerFieldMask.h"
#include "persistency/schema/SortAccountNodesByPriority.h"

namespace {

// Hands out fixed records and tells when it is destroyed.
template <typename T>
class ListIterator : public IForwardIterator<T> {
public:
    // destroyed may be null when a test does not care about destruction. Items are handed out in
    // their stored order.
    ListIterator(std::vector<T> items, bool* destroyed = nullptr) : m_items(std::move(items)), m_destroyed(destroyed) {}
    ~ListIterator() override {
        if (m_destroyed != nullptr) *m_destroyed = true;
    }
    bool Next(T& item) override {
        // Once exhausted, Next returns false and leaves item untouched.
        if (m_next == m_items.size()) return false;
        item = m_items[m_next++];
        return true;
    }

private:
    std::vector<T> m_items;
    std::size_t m_next = 0;
    bool* m_destroyed;
};

template <typename T>
std::vector<T> Drain(IForwardIterator<T>& iterator) {
    std::vector<T> items;
    T item;
    while (iterator.Next(item)) items.push_back(item);
    return items;
}

UserInfo User(int32_t id, const char* name) {
    UserInfo user;
    user.Id = id;
    user.Name = OptionalNonEmptyString(name);
    return user;
}

TEST(FilteringEnumeratorTest, YieldsEachIdentifierOnceAtItsFirstPlace) {
    bool destroyed = false;
    {
        FilteringEnumerator<UserInfo> filter(std::make_unique<ListIterator<UserInfo>>(
            std::vector<UserInfo>{User(5, "a"), User(3, "b"), User(5, "c"), User(3, "d"), User(7, "e")}, &destroyed));
        std::vector<std::string> names;
        for (const UserInfo& user : Drain(filter)) names.push_back(user.Name.Value().Get());
        // Identifiers 5 and 3 repeat, so only a, b and e remain; c and d are later copies of 5 and
        // 3.
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "e"}));
        // A spent filter must not write into its argument.
        UserInfo untouched = User(1, "keep");
        EXPECT_FALSE(filter.Next(untouched));
        EXPECT_EQ(untouched, User(1, "keep"));
    }
    // Leaving the scope destroys the filter, which destroys the wrapped iterator it owns.
    EXPECT_TRUE(destroyed);
}

AccountNodeInfo Node(int32_t id, OptionalValue<int32_t> priority) {
    AccountNodeInfo node;
    node.Id = id;
    node.Priority = priority;
    return node;
}

TEST(SortAccountNodesByPriorityTest, HighestFirstAndStableAmongEquals) {
    bool destroyed = false;
    // Priorities 0, 5, unset, 5, -1 and 9 for ids 1 to 6 give the order 6, 2, 4, 1, 3, 5. Node 2
    // stays before node 4 because they tie at 5. Node 3's unset priority ranks after 0 and before
    // -1.
    auto sorted = SortAccountNodesByPriority(std::make_unique<ListIterator<AccountNodeInfo>>(
        std::vector<AccountNodeInfo>{Node(1, 0), Node(2, 5), Node(3, OptionalValue<int32_t>()), Node(4, 5),
                                     Node(5, -1), Node(6, 9)},
        &destroyed));
    // The input is read at once and given up.
    EXPECT_TRUE(destroyed);
    std::vector<int32_t> ids;
    for (const AccountNodeInfo& node : Drain(*sorted)) ids.push_back(node.Id.Value());
    EXPECT_EQ(ids, (std::vector<int32_t>{6, 2, 4, 1, 3, 5}));
}

TEST(SortAccountNodesByPriorityTest, EmptyInputGivesAnEmptySequence) {
    // No destroyed flag is passed, so the iterator's default null pointer is used.
    auto sorted = SortAccountNodesByPriority(std::make_unique<ListIterator<AccountNodeInfo>>(std::vector<AccountNodeInfo>{}));
    AccountNodeInfo node;
    EXPECT_FALSE(sorted->Next(node));
}

// Sets every member, nested ones included, to a present value, so any member the mask clears shows
// up as unset.
PartnerInfo FullPartner() {
    PartnerInfo partner;
    partner.Id = 10;
    partner.ParentId = 1;
    partner.Name = OptionalNonEmptyString("Acme");
    partner.Level = PartnerLevel::Enum(2);
    partner.Privilege = PartnerPrivilege::Enum(1);
    partner.ChildServiceTypes = PartnerServiceTypeSet::FromRaw(3);
    partner.ServiceType = PartnerServiceType::Enum(1);
    partner.State = PartnerState::Enum(2);
    partner.Weight = PartnerWeight::Enum(1);
    partner.Discount = 15;
    partner.LocationId = 4;
    partner.Flags = PartnerFlagSet::FromRaw(1);
    partner.UpdatePackagesMaxAllowedVersion = std::string("1.2.3");
    partner.ExternalCode = std::string("EXT");
    partner.Company.PostAddress.City = std::string("Utrecht");
    partner.TrialRegistrationTime = int64_t{100};
    partner.TrialExpirationTime = int64_t{200};
    partner.MinimalBillAmount = int64_t{300};
    partner.PaymentDays = 30;
    partner.MailFrom = std::string("a@b.c");
    partner.PrivateFlags = PartnerPrivateFlagSet::FromRaw(2);
    partner.AdvancedPartnerProperties = AdvancedPartnerPropertiesInfo{OptionalValue<int32_t>(3), OptionalValue<int32_t>()};
    partner.ExternalPartnerProperties.AdvCode = std::string("adv");
    partner.FeaturesRestrictions = FeatureMap{{ProductFeature::Backup, "1"}};
    partner.MailingOption = PartnerMailingOption::Enum(1);
    partner.RegistrationOrigin = PartnerRegistrationOrigin::Enum(1);
    partner.CreationTime = UnixTime::FromSeconds(50);
    partner.Uid = std::string("uid");
    partner.TakeoverGuid = std::string("guid");
    return partner;
}

// Each case pairs a field type with a check that its member is still present. Company and
// ExternalPartnerProperties are checked through one nested member each.
TEST(ApplyPartnerFieldMaskTest, EachFieldTypeKeepsOnlyItsOwnMembers) {
    struct Case {
        PartnerFieldType::Enum field;
        std::function<bool(const PartnerInfo&)> kept;
    };
    const std::vector<Case> cases = {
        {PartnerFieldType::Name, [](const PartnerInfo& p) { return p.Name.IsPresent(); }},
        {PartnerFieldType::Privilege, [](const PartnerInfo& p) { return p.Privilege.IsPresent(); }},
        {PartnerFieldType::ChildServiceTypes, [](const PartnerInfo& p) { return p.ChildServiceTypes.IsPresent(); }},
        {PartnerFieldType::ServiceType, [](const PartnerInfo& p) { return p.ServiceType.IsPresent(); }},
        {PartnerFieldType::State, [](const PartnerInfo& p) { return p.State.IsPresent(); }},
        {PartnerFieldType::Weight, [](const PartnerInfo& p) { return p.Weight.IsPresent(); }},
        {PartnerFieldType::Discount, [](const PartnerInfo& p) { return p.Discount.IsPresent(); }},
        {PartnerFieldType::LocationId, [](const PartnerInfo& p) { return p.LocationId.IsPresent(); }},
        {PartnerFieldType::Flags, [](const PartnerInfo& p) { return p.Flags.IsPresent(); }},
        {PartnerFieldType::Company, [](const PartnerInfo& p) { return p.Company.PostAddress.City.IsPresent(); }},
        {PartnerFieldType::TrialRegistrationTime, [](const PartnerInfo& p) { return p.TrialRegistrationTime.IsPresent(); }},
        {PartnerFieldType::TrialExpirationTime, [](const PartnerInfo& p) { return p.TrialExpirationTime.IsPresent(); }},
        {PartnerFieldType::MinimalBillAmount, [](const PartnerInfo& p) { return p.MinimalBillAmount.IsPresent(); }},
        {PartnerFieldType::PaymentDays, [](const PartnerInfo& p) { return p.PaymentDays.IsPresent(); }},
        {PartnerFieldType::PrivateFlags, [](const PartnerInfo& p) { return p.PrivateFlags.IsPresent(); }},
        {PartnerFieldType::AdvancedPartnerProperties,
         [](const PartnerInfo& p) { return p.AdvancedPartnerProperties.IsPresent(); }},
        {PartnerFieldType::ExternalPartnerProperties,
         [](const PartnerInfo& p) { return p.ExternalPartnerProperties.AdvCode.IsPresent(); }},
        {PartnerFieldType::MailingOption, [](const PartnerInfo& p) { return p.MailingOption.IsPresent(); }},
        {PartnerFieldType::CreationTime, [](const PartnerInfo& p) { return p.CreationTime.IsPresent(); }},
        {PartnerFieldType::Uid, [](const PartnerInfo& p) { return p.Uid.IsPresent(); }},
    };
    // Masking with one field type must keep that type's member and clear the members of every
    // other listed type.
    for (const Case& selected : cases) {
        PartnerInfo partner = FullPartner();
        ApplyPartnerFieldMask(PartnerFieldSet().Set(selected.field), partner);
        for (const Case& other : cases) {
            // The streamed names tell which selected and checked pair failed.
            EXPECT_EQ(other.kept(partner), other.field == selected.field)
                << PartnerFieldTypeToString(selected.field) << " selected, "
                << PartnerFieldTypeToString(other.field) << " checked";
        }
        // Members of no field type are never touched.
        const PartnerInfo full = FullPartner();
        EXPECT_EQ(partner.Id, full.Id);
        EXPECT_EQ(partner.ParentId, full.ParentId);
        EXPECT_EQ(partner.Level, full.Level);
        EXPECT_EQ(partner.UpdatePackagesMaxAllowedVersion, full.UpdatePackagesMaxAllowedVersion);
        EXPECT_EQ(partner.ExternalCode, full.ExternalCode);
        EXPECT_EQ(partner.MailFrom, full.MailFrom);
        EXPECT_EQ(partner.FeaturesRestrictions, full.FeaturesRestrictions);
        EXPECT_EQ(partner.RegistrationOrigin, full.RegistrationOrigin);
        EXPECT_EQ(partner.TakeoverGuid, full.TakeoverGuid);
    }
    // A mask with all bits set must leave the partner unchanged.
    PartnerInfo all = FullPartner();
    ApplyPartnerFieldMask(PartnerFieldSet::FromRaw(0xFFFFFFFFu), all);
    EXPECT_EQ(all, FullPartner());
}

// Yields one fully set partner with a time of 77 seconds, then ends. The destructor writes through
// destroyed, so the pointer must not be null.
class PairList : public PartnerVersionPairIterator {
public:
    explicit PairList(bool* destroyed) : m_destroyed(destroyed) {}
    ~PairList() override { *m_destroyed = true; }
    bool Next(PartnerInfo& partner, OptionalValue<UnixTime>& since) override {
        if (m_done) return false;
        m_done = true;
        partner = FullPartner();
        since = UnixTime::FromSeconds(77);
        return true;
    }

private:
    bool* m_destroyed;
    bool m_done = false;
};

TEST(PartnerFieldMaskingEnumeratorTest, MasksThePartnerAndPassesTheTime) {
    bool destroyed = false;
    {
        PartnerFieldMaskingEnumerator masking(std::make_unique<PairList>(&destroyed),
                                              PartnerFieldSet().Set(PartnerFieldType::Name));
        PartnerInfo partner;
        OptionalValue<UnixTime> since;
        ASSERT_TRUE(masking.Next(partner, since));
        // Name is selected, Level belongs to no field type and State is cleared, which shows the
        // mask was applied; Id and the time pass through unchanged.
        EXPECT_TRUE(partner.Name.IsPresent());
        EXPECT_TRUE(partner.Level.IsPresent());
        EXPECT_FALSE(partner.State.IsPresent());
        EXPECT_EQ(partner.Id, OptionalValue<int32_t>(10));
        EXPECT_EQ(since, OptionalValue<UnixTime>(UnixTime::FromSeconds(77)));
        // The adapter ends when the wrapped iterator ends.
        EXPECT_FALSE(masking.Next(partner, since));
    }
    // Destroying the adapter destroys the wrapped iterator it owns.
    EXPECT_TRUE(destroyed);
}

}  // namespace
