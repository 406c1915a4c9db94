// View deliveries: present-member writes, the recipients memo, the active
// deliveries' tag and the older structure.
#include <gtest/gtest.h>

#include "persistency/codebase/ViewDeliveryPersistencyCodeBase.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Sets every member; SendingTimeShift 7/2 reads back as 3/1 and recipients {40, 12} are written in
// ascending order.
ViewDeliveryInfo MakeDelivery(int32_t userId, int32_t viewId, bool active, int64_t next) {
    ViewDeliveryInfo delivery;
    delivery.Id = 50;  // ignored on add
    delivery.UserId = userId;
    delivery.ViewId = viewId;
    delivery.Active = active;
    delivery.Subject = std::string("Weekly");
    delivery.Schedule = OptionalNonEmptyString("0 8 * * 1");
    delivery.SendEmptyReport = false;
    delivery.IncludeDashboardSummary = true;
    delivery.CreationTime = UnixTime::FromSeconds(1000);
    delivery.LastSendingTime = UnixTime::FromSeconds(2000);
    delivery.NextSendingTime = UnixTime::FromSeconds(next);
    delivery.SendingTimeShift = Fraction(7, 2);
    delivery.Recipients = std::set<int32_t>{40, 12};
    return delivery;
}

// Drains the enumeration into ids in the order returned, so callers check order as well as
// contents.
std::vector<int32_t> DeliveryIds(IForwardIterator<ViewDeliveryInfo>& deliveries) {
    std::vector<int32_t> ids;
    for (const auto& d : Drain(deliveries)) ids.push_back(d.Id.Value());
    return ids;
}

TEST(RecipientsMemoTest, GoldenTextsBothWays) {
    // The set is written in ascending order, with a trailing newline.
    EXPECT_EQ(WriteRecipientsMemo({40, 12}), "{\"user_ids\":[12,40]}\n");
    // An empty set is written as null, not as an empty array.
    EXPECT_EQ(WriteRecipientsMemo({}), "{\"user_ids\":null}\n");
    EXPECT_EQ(ReadRecipientsMemo("{\"user_ids\":[12,40]}\n", 1), OptionalValue<std::set<int32_t>>({12, 40}));
    // Null and a missing key both read as a present empty set; only empty text reads as absent.
    EXPECT_EQ(ReadRecipientsMemo("{\"user_ids\":null}", 1), OptionalValue<std::set<int32_t>>(std::set<int32_t>{}));
    EXPECT_EQ(ReadRecipientsMemo("{}", 1), OptionalValue<std::set<int32_t>>(std::set<int32_t>{}));
    EXPECT_FALSE(ReadRecipientsMemo("", 1).IsPresent());
    // A non-array user_ids fails with code 105 and the JsonRpc text.
    const Failure notArray = CatchFailure([] { ReadRecipientsMemo("{\"user_ids\":5}", 1); });
    EXPECT_EQ(notArray.code, 105);
    EXPECT_EQ(notArray.message, "JsonRpc: Array value is expected.");
    // Text that is not JSON fails as a logical fault of the database; the second argument, 7 here,
    // does not appear in the message.
    const Failure notJson = CatchFailure([] { ReadRecipientsMemo("{\"user_ids\":[1", 7); });
    EXPECT_EQ(notJson.code, DatabaseLogicalException::kCode);
    EXPECT_EQ(notJson.message, "View delivery recipients list cannot be recognized.");
}

// A stored record whose recipients memo is no JSON: every read of it fails
// as a logical fault of the database, and the other records still read.
TEST(ViewDeliveryStoredMemoTest, AnUnreadableRecipientsMemoIsALogicalFaultOfTheDatabase) {
    TempFolder folder;
    std::vector<FieldInfo> fields;
    // Builds by hand the present structure, including inc_sum; its fingerprint is the one a fresh
    // add produces.
    for (const char* name : {"Id", "user_id", "view_id", "active", "last_time", "next_time", "time_shift",
                             "send_empty", "inc_sum", "creat_time"}) {
        fields.emplace_back(name, FieldInfo::Int32);
    }
    fields.emplace_back("recipients", FieldInfo::Memo);
    fields.emplace_back("schedule", FieldInfo::Character, 52);
    fields.emplace_back("subject", FieldInfo::Character, 202);
    const auto current = MakeStructure(fields);
    ASSERT_EQ(ComputeTableFingerprint(*current), "F3743FDE73D8C67355AE");
    WithTable(folder.Path().string(), "view_delivery", current.get(), [](CodeBaseTable& table) {
        // Record 2's memo is cut off inside the array.
        const std::pair<int32_t, const char*> records[] = {{1, "{\"user_ids\":[5]}\n"}, {2, "{\"user_ids\":[5,"}};
        for (const auto& [id, memo] : records) {
            auto append = table.Append(TableEditOptions{});
            table.SetInt32("Id", id);
            table.SetInt32("user_id", 3);
            table.SetInt32("active", 1);
            table.SetMemoValue("recipients", memo);
            table.SetString("schedule", "daily");
            table.SetString("subject", "s");
            append->Commit();
        }
    });
    CodeBaseTableFactory factory(folder.Path().string());
    ViewDeliveryPersistencyCodeBase deliveries(factory);
    EXPECT_EQ(deliveries.GetViewDelivery(1).Recipients, OptionalValue<std::set<int32_t>>({5}));
    // A single read and enumerating all both fail on record 2 with the same code and text, so
    // enumeration stops at the bad record instead of skipping it.
    for (const Failure& failure : {CatchFailure([&] { deliveries.GetViewDelivery(2); }, true),
                                   CatchFailure([&] { (void)Drain(*deliveries.EnumerateAllViewDeliveries()); }, true)}) {
        EXPECT_EQ(failure.code, DatabaseLogicalException::kCode);
        EXPECT_EQ(failure.message, "View delivery recipients list cannot be recognized.");
    }
    // Confirms the class thrown, not only its code.
    try {
        deliveries.GetViewDelivery(2);
        ADD_FAILURE() << "the memo was read";
    } catch (const DatabaseLogicalException&) {
    }
}

class ViewDeliveryTest : public FolderFixture {
protected:
    ViewDeliveryPersistencyCodeBase m_deliveries{m_factory};
};

TEST_F(ViewDeliveryTest, AddsAndReadsEveryMember) {
    // The add returns 1 although MakeDelivery set Id to 50.
    EXPECT_EQ(m_deliveries.AddViewDelivery(MakeDelivery(3, 9, true, 5000)), 1);
    ViewDeliveryInfo expected = MakeDelivery(3, 9, true, 5000);
    expected.Id = 1;
    // 7/2 seconds is stored as 3.
    expected.SendingTimeShift = Fraction(3, 1);  // whole seconds
    EXPECT_EQ(m_deliveries.GetViewDelivery(1), expected);
    EXPECT_EQ(CatchFailure([&] { m_deliveries.GetViewDelivery(2); }).message,
              "View delivery #2 is not found in the database.");
    // The same fingerprint as the hand-built structure in the memo test.
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "view_delivery"), "F3743FDE73D8C67355AE");
}

TEST_F(ViewDeliveryTest, ModifyWritesOnlyPresentMembers) {
    m_deliveries.AddViewDelivery(MakeDelivery(3, 9, true, 5000));
    ViewDeliveryInfo change;
    change.Id = 1;
    change.Subject = std::string("Monthly");
    // Only Subject is present, so every other stored member keeps its value.
    m_deliveries.ModifyViewDelivery(change);
    ViewDeliveryInfo expected = MakeDelivery(3, 9, true, 5000);
    expected.Id = 1;
    expected.Subject = std::string("Monthly");
    expected.SendingTimeShift = Fraction(3, 1);
    EXPECT_EQ(m_deliveries.GetViewDelivery(1), expected);
    change.Id = 4;
    // Changing a missing id fails with code 1802, and so does removing a record a second time.
    EXPECT_EQ(CatchFailure([&] { m_deliveries.ModifyViewDelivery(change); }).code, 1802);
    m_deliveries.RemoveViewDelivery(1);
    EXPECT_EQ(CatchFailure([&] { m_deliveries.RemoveViewDelivery(1); }).code, 1802);
}

// Adds ids 1 to 4 and removes 4, leaving user 3 with ids 1 and 3, view 9 with ids 1 and 2, and ids
// 1 and 3 active.
TEST_F(ViewDeliveryTest, EnumerationsByUserViewAndActiveNextTime) {
    m_deliveries.AddViewDelivery(MakeDelivery(3, 9, true, 5000));
    m_deliveries.AddViewDelivery(MakeDelivery(4, 9, false, 100));
    m_deliveries.AddViewDelivery(MakeDelivery(3, 8, true, 3000));
    m_deliveries.AddViewDelivery(MakeDelivery(3, 8, true, 4000));
    m_deliveries.RemoveViewDelivery(4);
    EXPECT_EQ(DeliveryIds(*m_deliveries.EnumerateUserViewDeliveries(3)), (std::vector<int32_t>{1, 3}));
    EXPECT_TRUE(DeliveryIds(*m_deliveries.EnumerateUserViewDeliveries(5)).empty());
    EXPECT_EQ(DeliveryIds(*m_deliveries.EnumerateViewDeliveriesByView(9)), (std::vector<int32_t>{1, 2}));
    // Active deliveries come in order of next sending time, 3000 before 5000; id 2 is inactive and
    // left out.
    EXPECT_EQ(DeliveryIds(*m_deliveries.EnumerateActiveViewDeliveries()), (std::vector<int32_t>{3, 1}));
    // All deliveries come in id order.
    EXPECT_EQ(DeliveryIds(*m_deliveries.EnumerateAllViewDeliveries()), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(ViewDeliveryTest, ADeliveryWithoutScheduleCannotBeReadBack) {
    ViewDeliveryInfo unscheduled = MakeDelivery(3, 9, true, 5000);
    unscheduled.Schedule = NameText();
    // The add accepts a delivery with an empty schedule; only the read of it throws.
    m_deliveries.AddViewDelivery(unscheduled);
    EXPECT_NE(CatchFailure([&] { m_deliveries.GetViewDelivery(1); }, true).message, "");
}

TEST(ViewDeliveryConversionTest, OpenAddsTheSummaryFlagOperationsAloneDoNotConvert) {
    TempFolder folder;
    std::vector<FieldInfo> fields;
    // The older structure lacks inc_sum.
    for (const char* name : {"Id", "user_id", "view_id", "active", "last_time", "next_time", "time_shift",
                             "send_empty", "creat_time"}) {
        fields.emplace_back(name, FieldInfo::Int32);
    }
    fields.emplace_back("recipients", FieldInfo::Memo);
    fields.emplace_back("schedule", FieldInfo::Character, 52);
    fields.emplace_back("subject", FieldInfo::Character, 202);
    const auto old = MakeStructure(fields);
    ASSERT_EQ(ComputeTableFingerprint(*old), "8A72B8342AFF022722E0");
    WithTable(folder.Path().string(), "view_delivery", old.get(), [](CodeBaseTable& table) {
        auto append = table.Append(TableEditOptions{});
        table.SetInt32("Id", 6);
        table.SetInt32("user_id", 3);
        table.SetInt32("active", 2);  // not 1: not active
        table.SetMemoValue("recipients", "{\"user_ids\":[5]}\n");
        table.SetString("schedule", "daily");
        table.SetString("subject", "s");
        append->Commit();
    });
    CodeBaseTableFactory factory(folder.Path().string());
    {
        ViewDeliveryPersistencyCodeBase deliveries(factory);
        // Only Open converts the table; enumerating leaves the file unchanged, as the next
        // fingerprint shows.
        deliveries.EnumerateAllViewDeliveries();
    }
    EXPECT_EQ(FileFingerprint(folder.Path().string(), "view_delivery"), "8A72B8342AFF022722E0");
    ViewDeliveryPersistencyCodeBase deliveries(factory);
    deliveries.Open(nullptr);
    // After Open the file matches the present structure.
    EXPECT_EQ(FileFingerprint(folder.Path().string(), "view_delivery"), "F3743FDE73D8C67355AE");
    const ViewDeliveryInfo read = deliveries.GetViewDelivery(6);
    // The added summary flag reads as false for the converted record.
    EXPECT_EQ(read.IncludeDashboardSummary, OptionalValue<bool>(false));
    EXPECT_EQ(read.Active, OptionalValue<bool>(false));
    EXPECT_EQ(read.Recipients, OptionalValue<std::set<int32_t>>({5}));
    EXPECT_EQ(read.Schedule.Value().Get(), "daily");
    // The record stored with active 2 is not enumerated as active.
    EXPECT_TRUE(DeliveryIds(*deliveries.EnumerateActiveViewDeliveries()).empty());
}

}  // namespace
