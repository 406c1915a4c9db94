// The notification engine's working state: expression values, the queue
// and rule revisions, with every older layout of their tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"
#include "persistency/codebase/NotificationEngineTables.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Conversion takes the current time from this clock, so filled-in send times can be checked
// exactly.
class FixedClock : public persistency::IClock {
public:
    explicit FixedClock(int64_t seconds) : m_now(UnixTime::FromSeconds(seconds)) {}
    UnixTime GetCurrentTime() const override { return m_now; }

private:
    UnixTime m_now;
};

// The structures are pinned by fingerprint, and the default sender must fit the 100 characters a
// sender may have, since a 101-character one is refused below.
TEST(NotificationEngineTablesTest, CurrentStructuresHaveTheKnownFingerprints) {
    EXPECT_EQ(ComputeTableFingerprint(ExpressionValueStructure()), "A7A070AA0DD0768703FE");
    EXPECT_EQ(ComputeTableFingerprint(NotificationQueueStructure()), "E9B21F346C918A1608B0");
    EXPECT_EQ(ComputeTableFingerprint(RuleStateStructure()), "B3A7C4DEE34C55BFC978");
    EXPECT_LE(std::string(kNotificationQueueDefaultSender).size(), 100u);
}

class ExpressionValueTest : public FolderFixture {
protected:
    NotificationExpressionValuePersistencyCodeBase m_values{m_factory};
};

TEST_F(ExpressionValueTest, OneRecordAPairAndOneRuleAtATime) {
    m_values.Open(nullptr);
    // A (rule, entity) pair keeps one record: the second set of (3, 20) overwrites the first,
    // leaving three records in all.
    m_values.SetExpressionValue(3, 20, true);
    m_values.SetExpressionValue(3, 10, false);
    m_values.SetExpressionValue(4, 5, true);
    m_values.SetExpressionValue(3, 20, false);
    const auto ofThree = Drain(*m_values.EnumerateExpressionValues(3));
    ASSERT_EQ(ofThree.size(), 2u);
    // Rule 3's values come ordered by entity, 10 before 20.
    EXPECT_EQ(ofThree[0], (NotificationExpressionValue{3, 10, false}));
    EXPECT_EQ(ofThree[1], (NotificationExpressionValue{3, 20, false}));
    EXPECT_TRUE(Drain(*m_values.EnumerateExpressionValues(5)).empty());
    EXPECT_EQ(Drain(*m_values.EnumerateAllExpressionValues()).size(), 3u);

    m_values.DeleteExpressionValue(3, 10);
    // After the delete, remove on the same key fails with 1800, and the message names the key.
    const Failure missing = CatchFailure([&] { m_values.RemoveExpressionValue(3, 10); });
    EXPECT_EQ(missing.code, 1800);
    EXPECT_EQ(missing.message, "Notification expression value not found by key (3, 10).");
    EXPECT_EQ(Drain(*m_values.EnumerateExpressionValues(3)).size(), 1u);
}

// Every item shares one Timestamp, so the hand-out order below rests on Priority and SentTimestamp
// alone.
NotificationQueueItem MakeItem(int32_t transport, int32_t priority, int64_t sent, const std::string& body) {
    NotificationQueueItem item;
    item.EntityId = 77;  // not stored
    item.TransportId = transport;
    item.Priority = priority;
    item.SentTimestamp = sent;
    item.Timestamp = 5000000000LL;  // doubles hold times past 2038
    item.Body = body;
    item.Recipients = "a@x.example";
    item.Sender = "s@x.example";
    return item;
}

class NotificationQueueTest : public FolderFixture {
protected:
    NotificationQueuePersistencyCodeBase m_queue{m_factory};
};

TEST_F(NotificationQueueTest, ItemsComeByPriorityThenTimeAndOnlyOnce) {
    m_queue.Open(nullptr);
    EXPECT_EQ(m_queue.AddQueueItem(MakeItem(1, 200, 30, "late dashboard")), 1);
    m_queue.AddQueueItem(MakeItem(1, 200, 10, "early dashboard"));
    m_queue.AddQueueItem(MakeItem(1, 100, 50, "password"));
    m_queue.AddQueueItem(MakeItem(2, 100, 1, "other transport"));
    std::vector<std::string> order;
    NotificationQueueItem item;
    while (m_queue.GetNextQueueItem(1, item)) order.push_back(item.Body);
    // For transport 1 the lower priority number comes first (100 before 200), then the earlier
    // SentTimestamp (10 before 30), and each item is handed out once.
    EXPECT_EQ(order, (std::vector<std::string>{"password", "early dashboard", "late dashboard"}));
    // Handing out does not delete: all four items are still stored.
    EXPECT_EQ(Drain(*m_queue.EnumerateAllQueueItems()).size(), 4u);

    // Removing a handed-out item forgets it; an unknown Id is no error.
    m_queue.RemoveQueueItem(3);
    m_queue.RemoveQueueItem(42);
    m_queue.AddQueueItem(MakeItem(1, 100, 99, "new"));
    ASSERT_TRUE(m_queue.GetNextNotification(1, item));
    EXPECT_EQ(item.Body, "new");
    // The new item was the only one transport 1 had not yet been handed.
    EXPECT_FALSE(m_queue.GetNextQueueItem(1, item));

    NotificationQueueItem read;
    ASSERT_TRUE(m_queue.GetNextQueueItem(2, read));
    // The EntityId of 77 was not stored and reads back 0, and the RuleId, never set, reads back
    // present as 0.
    EXPECT_EQ(read.EntityId, 0);
    ASSERT_TRUE(read.RuleId.IsPresent());
    EXPECT_EQ(read.RuleId.Value(), 0);
    // The Timestamp past 2038 reads back exactly.
    EXPECT_EQ(read.Timestamp, 5000000000LL);

    NotificationQueueItem longSender = MakeItem(3, 100, 1, "x");
    longSender.Sender = std::string(101, 's');
    // A 101-character sender is refused, and the item count stays at 4.
    CatchFailure([&] { m_queue.AddQueueItem(longSender); }, true);
    EXPECT_EQ(Drain(*m_queue.EnumerateAllQueueItems()).size(), 4u);
}

// Each queue layout, oldest first, by its fields after Id-less RuleId.
std::unique_ptr<TableStructure> QueueLayout(int version) {
    // Layout 0 has neither Id, Sender nor SentTime; 1 adds Sender, 2 adds SentTime and 3 adds Id,
    // and no layout has Priority.
    std::vector<FieldInfo> fields;
    if (version >= 3) fields.emplace_back("Id", FieldInfo::Int32);
    fields.emplace_back("RuleId", FieldInfo::Int32);
    fields.emplace_back("TrnsprtId", FieldInfo::Int32);
    fields.emplace_back("Timestamp", FieldInfo::Double);
    fields.emplace_back("Body", FieldInfo::Memo);
    fields.emplace_back("Rcpt", FieldInfo::Memo);
    if (version >= 1) fields.emplace_back("Sender", FieldInfo::Character, 102);
    if (version >= 2) fields.emplace_back("SentTime", FieldInfo::Double);
    return MakeStructure(fields);
}

TEST(NotificationQueueConversionTest, EveryOlderLayoutReachesTheCurrentOne) {
    const char* fingerprints[] = {"0836289C710CEB37F0A1", "14E956418EA010B6ECA4", "725D3802CA82C8BD5DD3",
                                  "FB4DD891644924A40982"};
    for (int version = 0; version < 4; ++version) {
        SCOPED_TRACE(version);
        const auto layout = QueueLayout(version);
        ASSERT_EQ(ComputeTableFingerprint(*layout), fingerprints[version]);
        // Twice in one process: the Ids start at 1 in each file.
        for (int run = 0; run < 2; ++run) {
            TempFolder folder;
            WithTable(folder.Path().string(), "notification_queue", layout.get(), [&](CodeBaseTable& table) {
                for (int i = 1; i <= 3; ++i) {
                    auto append = table.Append(TableEditOptions{});
                    // Only layout 3 stores its own Ids (10, 20, 30), and conversion keeps them.
                    if (version >= 3) table.SetInt32("Id", 10 * i);
                    table.SetInt32("RuleId", i);
                    table.SetInt32("TrnsprtId", 1);
                    table.SetDouble("Timestamp", 100.0 * i);
                    table.SetMemoValue("Body", "b" + std::to_string(i));
                    table.SetMemoValue("Rcpt", "r");
                    if (version >= 1) table.SetString("Sender", "old@x.example");
                    if (version >= 2) table.SetDouble("SentTime", 7.0);
                    append->Commit();
                }
                // This deletes the third record, so two items read back.
                table.DeleteRecord();
            });
            CodeBaseTableFactory factory(folder.Path().string());
            // The fixed clock supplies 1234567 as the send time for layouts without SentTime.
            NotificationQueuePersistencyCodeBase queue(factory, std::make_shared<FixedClock>(1234567));
            queue.Open(nullptr);
            const auto all = Drain(*queue.EnumerateAllQueueItems());
            ASSERT_EQ(all.size(), 2u);
            // Layouts without Id get 1 and 2 in record order, in each run.
            EXPECT_EQ(all[0].Id, version >= 3 ? 10 : 1);
            EXPECT_EQ(all[1].Id, version >= 3 ? 20 : 2);
            EXPECT_EQ(all[1].Body, "b2");
            EXPECT_EQ(all[1].Timestamp, 200);
            EXPECT_EQ(all[0].Sender, version >= 1 ? "old@x.example" : kNotificationQueueDefaultSender);
            EXPECT_EQ(all[0].SentTimestamp, version >= 2 ? 7 : 1234567);
            // Converted items all get priority 200, as no old layout stores one.
            EXPECT_EQ(all[0].Priority, 200);
        }
    }
}

TEST(NotificationQueueConversionTest, PythonDbfReadsAConvertedQueue) {
    TempFolder folder;
    const auto oldest = QueueLayout(0);
    WithTable(folder.Path().string(), "notification_queue", oldest.get(), [](CodeBaseTable& table) {
        auto append = table.Append(TableEditOptions{});
        table.SetInt32("RuleId", 4);
        table.SetInt32("TrnsprtId", 2);
        table.SetDouble("Timestamp", 1500.0);
        table.SetMemoValue("Body", "hello");
        table.SetMemoValue("Rcpt", "r@x.example");
        append->Commit();
    });
    {
        CodeBaseTableFactory factory(folder.Path().string());
        NotificationQueuePersistencyCodeBase queue(factory, std::make_shared<FixedClock>(99));
        queue.Open(nullptr);
    }
    std::filesystem::copy_file(folder.File("notification_queue.d"), folder.File("queue.dbf"));
    std::filesystem::copy_file(folder.File("notification_queue.e"), folder.File("queue.fpt"));
    int exitCode = -1;
    const std::string output = xbase::test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\n"
         "print(','.join(t.field_names))\n"
         "for r in t: print(r.id, r.ruleid, r.trnsprtid, int(r.timestamp), r.body, int(r.senttime), r.priority)\n",
         folder.File("queue.dbf")},
        &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    // The converted file lists the added fields, Id 1, the clock's 99 as senttime and priority
    // 200.
    EXPECT_EQ(output,
              "id,ruleid,trnsprtid,timestamp,body,rcpt,sender,senttime,priority\n"
              "1 4 2 1500 hello 99 200\n");
}

TEST(NotificationQueueConversionTest, AnUnknownLayoutIsRefusedAndLeftUntouched) {
    TempFolder folder;
    const auto strange = MakeStructure({FieldInfo("RuleId", FieldInfo::Int32), FieldInfo("Odd", FieldInfo::Int32)});
    WithTable(folder.Path().string(), "notification_queue", strange.get(), [](CodeBaseTable& table) {
        auto append = table.Append(TableEditOptions{});
        table.SetInt32("RuleId", 1);
        append->Commit();
    });
    const auto before = FileBytes(folder.File("notification_queue.d"));
    CodeBaseTableFactory factory(folder.Path().string());
    NotificationQueuePersistencyCodeBase queue(factory);
    // A layout the conversion does not recognize fails the open with 502.
    const Failure failure = CatchFailure([&] { queue.Open(nullptr); }, true);
    EXPECT_EQ(failure.code, 502);
    // The data file is byte for byte as before, so nothing was written before the layout was
    // refused.
    EXPECT_EQ(FileBytes(folder.File("notification_queue.d")), before);
}

TEST(NotificationStateConversionTest, OldValueAndRuleStateFilesAreNumberedFromOne) {
    // The old layouts have no Id field, and the value is an Int32.
    const auto oldValues = MakeStructure({FieldInfo("RuleId", FieldInfo::Int32), FieldInfo("EntityId", FieldInfo::Int32),
                                          FieldInfo("Value", FieldInfo::Int32)});
    const auto oldStates = MakeStructure({FieldInfo("RuleId", FieldInfo::Int32), FieldInfo("Rev", FieldInfo::Int32),
                                          FieldInfo("LastEnId", FieldInfo::Int32)});
    ASSERT_EQ(ComputeTableFingerprint(*oldValues), "74EB9CAE109D85FBFA31");
    ASSERT_EQ(ComputeTableFingerprint(*oldStates), "9D40550614E8381BE8B5");
    for (int run = 0; run < 2; ++run) {
        TempFolder folder;
        const std::string path = folder.Path().string();
        WithTable(path, "notification_expression_value", oldValues.get(), [](CodeBaseTable& table) {
            // Entity 4 is written before entity 2, and the full listing below returns 4 first, in
            // record order, with the stored 5 read as true.
            for (int32_t entity : {4, 2}) {
                auto append = table.Append(TableEditOptions{});
                table.SetInt32("RuleId", 9);
                table.SetInt32("EntityId", entity);
                table.SetInt32("Value", 5);
                append->Commit();
            }
        });
        WithTable(path, "notification_rule_statecache", oldStates.get(), [](CodeBaseTable& table) {
            for (int32_t rule : {6, 3}) {
                auto append = table.Append(TableEditOptions{});
                table.SetInt32("RuleId", rule);
                table.SetInt32("Rev", rule * 10);
                table.SetInt32("LastEnId", 8);
                append->Commit();
            }
        });
        CodeBaseTableFactory factory(path);
        NotificationExpressionValuePersistencyCodeBase values(factory);
        NotificationRuleStatePersistencyCodeBase states(factory);
        values.Open(nullptr);
        states.Open(nullptr);
        const auto all = Drain(*values.EnumerateAllExpressionValues());
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0], (NotificationExpressionValue{9, 4, true}));
        values.SetExpressionValue(9, 7, true);
        // Adding a value for entity 7 after conversion gives rule 9 three values.
        EXPECT_EQ(Drain(*values.EnumerateExpressionValues(9)).size(), 3u);

        const auto revisions = Drain(*states.EnumerateAllRuleRevisions());
        ASSERT_EQ(revisions.size(), 2u) << "run " << run;
        // Revisions also come in record order: rule 6, written first, comes first.
        EXPECT_EQ(revisions[0], (NotificationRuleRevision{6, 60}));
        EXPECT_EQ(states.GetRuleRevision(3), 30);
        // A rule with no record reads revision 0.
        EXPECT_EQ(states.GetRuleRevision(5), 0);
        states.SetRuleRevision(3, 31);
        states.SetRuleRevision(5, 1);
        EXPECT_EQ(states.GetRuleRevision(3), 31);
        // Rule 3's record is updated in place, and rule 5 is appended as the last record.
        EXPECT_EQ(Drain(*states.EnumerateAllRuleRevisions()).back(), (NotificationRuleRevision{5, 1}));
    }
}

}  // namespace
