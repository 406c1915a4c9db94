/*
 * Pins the behaviour of assorted record types: defaults that differ from zero, extra constructors,
 * fixed enumeration numbers, ApplySpecified merges, link expiry, masked text output and nested
 * equality. The merge tests show that ApplySpecified copies only members present in the source,
 * and that presence rather than an empty value decides. Some members are replaced whole, while
 * UserSettingsView is merged member by member. In user settings the Id is never taken from the
 * source.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "model/AccountProfileInfo.h"
#include "model/AuditActionInfo.h"
#include "model/ContactPersonInfo.h"
#include "model/EnvironmentRecords.h"
#include "model/MultiPurposeTokenInfo.h"
#include "model/PartnerSideRecords.h"
#include "model/ProductInfo.h"
#include "model/ResultRecords.h"
#include "model/ShortLinkInfo.h"
#include "model/UserSettingsInfo.h"
#include "model/ViewDeliveryInfo.h"

namespace {

// The column codes expected from UserSettingsView::MakeDefault, in order; the test compares them
// only as a list.
const std::vector<std::string> kDefaultColumns{"AN", "AR", "MN", "TL", "T0",
                                               "US", "TB", "VN", "T7", "T3"};

TEST(FurtherRecordsTest, DefaultsThatAreNotZero) {
    // These identifiers default to -1 rather than 0, while PartnerOptionInfo keeps Id at 0 beside
    // its two -1 limits.
    EXPECT_EQ(EulaInfo().PartnerId, -1);
    EXPECT_EQ(CurrentUserSettingsInfo().UserId, -1);
    EXPECT_EQ(CurrentUserSettingsInfo().UserSettingsId, -1);
    const PartnerOptionInfo option;
    EXPECT_EQ(option.Id, 0);
    EXPECT_EQ(option.LowStorageEfficiencyLimit, -1);
    EXPECT_EQ(option.CabinetCountLimit, -1);

    const ViewDeliveryInfo delivery;
    // An absent SendingTimeShift still reads as the fraction 0/1 with denominator 1, so reading
    // Value without checking presence gives a well-formed zero.
    EXPECT_FALSE(delivery.SendingTimeShift.IsPresent());
    EXPECT_EQ(delivery.SendingTimeShift.Value(), Fraction(0, 1));
    EXPECT_EQ(delivery.SendingTimeShift.Value().Denominator(), 1);

    EXPECT_EQ(ProductInfo().PartnerId, 0);
    EXPECT_FALSE(ProductInfo().Name.IsSpecified());
    EXPECT_EQ(StorageNodeEnvironmentInfo().Intention, StorageNodeIntention::Undefined);
    EXPECT_TRUE(EffectiveEnvironmentInfo().FeaturesEnabled.None());
    EXPECT_EQ(MultiPurposeTokenInfo().Token.TokenType, MultipurposeTokenType::Undefined);
}

TEST(FurtherRecordsTest, SecondConstructors) {
    // Id is passed as an absent OptionalValue and stays absent; the other three arguments land in
    // Start, Finish and Distance in that order.
    const LocationDistanceInfo distance(OptionalValue<int32_t>(), 3, 4, 120);
    EXPECT_FALSE(distance.Id.IsPresent());
    EXPECT_EQ(distance.Start, 3);
    EXPECT_EQ(distance.Finish, 4);
    EXPECT_EQ(distance.Distance, 120);
    // This constructor takes the label first, then the account, and leaves Id at 0.
    const AccountLabelToAccountInfo binding(7, 8);
    EXPECT_EQ(binding.Id, 0);
    EXPECT_EQ(binding.LabelId, 7);
    EXPECT_EQ(binding.AccountId, 8);
}

TEST(FurtherRecordsTest, AuditEnumerationsKeepTheirNumbers) {
    // Each number is pinned, so inserting or reordering enumerators fails here. The jumps between
    // the pinned values (22, 120, 161) show the numbering is not contiguous.
    EXPECT_EQ(AuditActionEntity::Account, 1);
    EXPECT_EQ(AuditActionEntity::FennickLicense, 22);
    EXPECT_EQ(AuditActionEntity::StorageNodeInfo, 120);
    EXPECT_EQ(AuditActionEntity::UserInvitation, 161);
    EXPECT_EQ(AuditActionOperation::Add, 1);
    EXPECT_EQ(AuditActionOperation::PasswordReset, 46);
    EXPECT_EQ(AuditActionOperation::AddInvitationLink, 61);
    const AuditActionInfo audit;
    EXPECT_EQ(audit.Entity, AuditActionEntity::Undefined);
    EXPECT_EQ(audit.Result, AuditActionResult::Undefined);
}

TEST(UserSettingsViewTest, MakeDefault) {
    const UserSettingsView view = UserSettingsView::MakeDefault();
    // MakeDefault sets Columns, a RecordCount of 40 and Standard mode. It leaves the sort columns,
    // both filters and PartnerId absent.
    EXPECT_EQ(view.Columns, OptionalValue<std::vector<std::string>>(kDefaultColumns));
    EXPECT_EQ(view.RecordCount, OptionalValue<int32_t>(40));
    EXPECT_EQ(view.Mode, OptionalValue<UserViewMode::Enum>(UserViewMode::Standard));
    EXPECT_FALSE(view.SortColumns.IsPresent());
    EXPECT_FALSE(view.StatisticsFilter.IsPresent());
    EXPECT_FALSE(view.NormalStatisticsFilter.IsPresent());
    EXPECT_FALSE(view.PartnerId.IsPresent());
    EXPECT_STREQ(kDefaultUserViewName, "Default View");
}

TEST(UserSettingsInfoTest, ViewOnlyModeOntoRecordWithoutView) {
    UserSettingsInfo target;
    UserSettingsInfo source;
    UserSettingsView view;
    view.Mode = UserViewMode::Compact;
    source.View = view;
    // The target has no View, so the merge starts from MakeDefault and lays only the specified
    // Mode over it. The default columns and record count therefore appear in the result.
    target.ApplySpecified(source);
    ASSERT_TRUE(target.View.IsPresent());
    UserSettingsView expected = UserSettingsView::MakeDefault();
    expected.Mode = UserViewMode::Compact;
    EXPECT_EQ(target.View.Value(), expected);
}

TEST(UserSettingsInfoTest, MergesViewMembersAndNeverCopiesId) {
    UserSettingsInfo target;
    target.Id = 1;
    target.UserId = 2;
    UserSettingsView existing;
    // RecordCount is set here so the merge can be seen to keep 10 while Columns is replaced.
    existing.Columns = std::vector<std::string>{"AN"};
    existing.RecordCount = 10;
    target.View = existing;

    UserSettingsInfo source;
    // The source's Id of 99 must not reach the target. UserId is absent in the source, so the
    // target keeps 2.
    source.Id = 99;
    source.Name = std::string("Mine");
    source.Current = false;
    UserSettingsView changes;
    changes.Columns = std::vector<std::string>{"MN", "US"};
    changes.SortColumns = std::vector<SortColumn>{{"US", SortOrder::Descending}};
    // An empty filter text is still present, so it is copied: presence, not emptiness, decides.
    changes.StatisticsFilter = std::string("");
    source.View = changes;
    target.ApplySpecified(source);

    EXPECT_EQ(target.Id, OptionalValue<int32_t>(1));
    EXPECT_EQ(target.UserId, OptionalValue<int32_t>(2));
    EXPECT_EQ(target.Name.Value().Get(), "Mine");
    EXPECT_EQ(target.Current, OptionalValue<bool>(false));
    // The expected view is the existing one with Columns replaced, SortColumns and
    // StatisticsFilter added, and RecordCount left at 10.
    UserSettingsView expected = existing;
    expected.Columns = std::vector<std::string>{"MN", "US"};
    expected.SortColumns = changes.SortColumns;
    expected.StatisticsFilter = std::string("");
    EXPECT_EQ(target.View.Value(), expected);

    const UserSettingsInfo before = target;
    // Applying a record to itself must change nothing, so the merge must not reset a member before
    // reading it from the same object.
    target.ApplySpecified(target);
    EXPECT_EQ(target, before);
}

TEST(ViewDeliveryInfoTest, ApplySpecifiedCopiesSpecifiedMembersOnly) {
    ViewDeliveryInfo target;
    target.Id = 1;
    target.Recipients = std::set<int32_t>{1, 2, 3};
    target.Subject = std::string("old");

    ViewDeliveryInfo source;
    // Recipients is replaced, not joined: {1,2,3} becomes {4}.
    source.Recipients = std::set<int32_t>{4};
    source.Schedule = std::string("daily");
    // The shift becomes present once specified, while Id and Subject, absent in the source, keep
    // their target values.
    source.SendingTimeShift = Fraction(90, 60);
    target.ApplySpecified(source);

    EXPECT_EQ(target.Id, OptionalValue<int32_t>(1));
    EXPECT_EQ(target.Subject, OptionalValue<std::string>(std::string("old")));
    EXPECT_EQ(target.Recipients.Value(), (std::set<int32_t>{4}));
    EXPECT_EQ(target.Schedule.Value().Get(), "daily");
    EXPECT_TRUE(target.SendingTimeShift.IsPresent());
    EXPECT_EQ(target.SendingTimeShift.Value(), Fraction(90, 60));
}

TEST(AccountProfileInfoTest, ApplySpecifiedReplacesProfileDataWhole) {
    AccountProfileInfo target;
    target.Id = 5;
    AccountProfileData data;
    data.Language = ProfileLanguage::nl;
    data.TemporaryFolderPath = std::string("/tmp/x");
    target.ProfileData = data;

    AccountProfileInfo source;
    AccountProfileData replacement;
    replacement.AutoUpdatePolicy = AutoUpdatePolicy::AfterSystemRestart;
    source.ProfileData = replacement;
    source.Version = 3;
    target.ApplySpecified(source);

    EXPECT_EQ(target.Id, OptionalValue<int32_t>(5));
    // ProfileData is swapped in whole. The old Language and TemporaryFolderPath are lost, since
    // the result equals the replacement alone.
    EXPECT_EQ(target.ProfileData.Value(), replacement);
    EXPECT_EQ(target.Version, OptionalValue<int32_t>(3));
}

TEST(ShortLinkInfoTest, IsExpiredAt) {
    struct Case {
        int64_t now;
        int64_t timestamp;
        bool timestampSpecified;
        bool expired;
    };
    // A fixed instant; only the differences from it matter.
    const int64_t t = 1700000000;
    const int64_t min = std::numeric_limits<int64_t>::min();
    // A link is expired when now minus the timestamp exceeds 900 seconds. So 901 expires, 900 or
    // less does not, and a timestamp in the future never does. The cases at the int64 minimum show
    // the same rule holds at the bottom of the range.
    const Case cases[] = {
        {t, t - 901, true, true},
        {t, t - 900, true, false},
        {t, t, true, false},
        {t, t + 5, true, false},
        {t, 0, false, true},  // an absent time reads as the epoch
        {0, 0, false, false},
        {min, min, true, false},
        {min + 900, min, true, false},
        {min + 901, min, true, true},
    };
    for (const Case& c : cases) {
        ShortLinkInfo link;
        if (c.timestampSpecified) {
            link.Timestamp = UnixTime::FromSeconds(c.timestamp);
        }
        EXPECT_EQ(link.IsExpiredAt(UnixTime::FromSeconds(c.now)), c.expired)
            << c.now << " " << c.timestamp;
    }
}

TEST(MultiPurposeTokenInfoTest, TextFormMasksTheToken) {
    MultiPurposeTokenInfo info;
    // The 16-character token prints as 16 asterisks, so the mask keeps the length but hides the
    // content. The type prints as its number and an unset CreationTime as the epoch.
    info.Token.TokenString = "reinstall-secret";
    info.Token.TokenType = MultipurposeTokenType::ReinstallationPassphrase;
    info.Params = "p=1";
    std::ostringstream text;
    text << info;
    EXPECT_EQ(text.str(),
              "MultiPurposeTokenInfo(Token: MultiPurposeToken(TokenString: ****************, TokenType: 1), "
              "CreationTime: 1970-01-01 00:00:00, Params: p=1)");
}

TEST(PartnerTreeNodeTest, NestedEquality) {
    PartnerTreeNode root;
    root.Info.Id = 1;
    PartnerTreeNode child;
    child.Info.Id = 2;
    root.Children.push_back(child);
    root.ActualChildCount = 1;
    PartnerTreeNode copy = root;
    EXPECT_EQ(copy, root);
    // Changing only a child's Name breaks equality, so children are compared deeply and not just
    // counted.
    copy.Children[0].Info.Name = std::string("x");
    EXPECT_NE(copy, root);
}

}  // namespace
