// Tools we did not write read what the management tables hold: XBase::Index
// (libdbd-xbase-perl) lists the filtered tags "Day_tag" and "ANAsc_tag" in
// the order our cursors walk them; python3-dbf reads converted tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "codebase/CodeBaseTableCursor.h"
#include "persistency/codebase/ContactPersonPersistencyCodeBase.h"
#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "persistency/codebase/ViewDeliveryPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;
using xbase::test::RunProgram;

// Record numbers of a tag as the other tool lists them, and as our cursor
// walks them.
void ExpectTagOrderAgrees(const std::string& folder, const std::string& table, const std::string& tag,
                          size_t expectedCount) {
    // The Perl script is given a copy of the index under a .cdx name; overwriting lets the helper
    // run more than once in a folder.
    std::filesystem::copy_file(folder + "/" + table + ".x", folder + "/" + table + ".cdx",
                               std::filesystem::copy_options::overwrite_existing);
    // The script prints one record number per line in the key order of the named tag.
    const std::string script =
        "use XBase::Index;\n"
        "my ($file, $tag) = @ARGV;\n"
        "my $index = XBase::Index->new($file, tag => $tag, type => 'C') or die XBase::Index->errstr;\n"
        "$index->prepare_select or die $index->errstr;\n"
        "while (my ($key, $recno) = $index->fetch) { print \"$recno\\n\"; }\n";
    WithTable(folder, table, nullptr, [&](CodeBaseTable& opened) {
        std::vector<std::string> ours;
        // The cursor wants a shared_ptr, so the table is wrapped with a deleter that does nothing,
        // and WithTable keeps ownership.
        auto shared = std::shared_ptr<CodeBaseTable>(&opened, [](CodeBaseTable*) {});
        CodeBaseTableCursor cursor(shared, tag, "", CodeBaseTableCursor::Forward);
        while (cursor.Next()) ours.push_back(std::to_string(opened.RecNo()));
        int exitCode = -1;
        // Perl gets the tag name the engine stores on disk for the table's index mode, not the
        // logical name.
        const std::string output = RunProgram(
            {"perl", "-e", script, folder + "/" + table + ".cdx",
             opened.GetEngineTable()->StoredTagName(TagNameInMode(tag, opened.GetIndexMode()))},
            &exitCode);
        ASSERT_EQ(exitCode, 0) << tag << output;
        std::vector<std::string> theirs;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) theirs.push_back(line);
        // The count is checked apart from the comparison, so two empty lists cannot pass.
        EXPECT_EQ(ours.size(), expectedCount) << tag;
        EXPECT_EQ(theirs, ours) << tag;
    });
}

TEST(ManagementPeerToolsTest, XBaseIndexListsTheDayMarksInOurOrder) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    {
        CodeBaseTableFactory factory(path);
        ResetAuditDayMarker();
        ManagementAuditPersistencyCodeBase audit(factory);
        // Forty days, three records a day, the days written out of order
        // by "processes" that each start afresh.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 20; ++i) {
                // As 7 and 20 share no factor, (i * 7) % 20 covers 0 to 19 once each, out of order
                // (0, 7, 14, 1, ...); with the round adding 20, the days run from 19000 to 19039.
                const int64_t day = 19000 + (i * 7) % 20 + 20 * round;
                for (int k = 0; k < 3; ++k) {
                    AuditActionInfo action;
                    // The three records of a day fall k seconds apart, all on the same day.
                    action.Timestamp = UnixTime::FromSeconds(day * 86400 + k);
                    audit.AddAuditAction(action);
                }
            }
            ResetAuditDayMarker();
        }
    }
    ResetAuditDayMarker();
    // 120 records were written, but the tag is expected to hold 40 entries, one per day.
    ExpectTagOrderAgrees(path, "audit", "Day_tag", 40);
}

TEST(ManagementPeerToolsTest, XBaseIndexListsTheActiveDeliveriesInOurOrder) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    {
        CodeBaseTableFactory factory(path);
        ViewDeliveryPersistencyCodeBase deliveries(factory);
        for (int i = 0; i < 30; ++i) {
            ViewDeliveryInfo delivery;
            delivery.UserId = i % 4;
            // Of i = 0 to 29, ten are multiples of 3, so 20 deliveries are active, the count
            // expected for ANAsc_tag.
            delivery.Active = i % 3 != 0;
            delivery.Schedule = OptionalNonEmptyString("daily");
            // As 11 and 17 share no factor, the times run out of insertion order, and i and i + 17
            // give the same time, so the order of equal keys is compared too.
            delivery.NextSendingTime = UnixTime::FromSeconds(1000 + (i * 11) % 17);
            deliveries.AddViewDelivery(delivery);
        }
    }
    ExpectTagOrderAgrees(path, "view_delivery", "ANAsc_tag", 20);
}

TEST(ManagementPeerToolsTest, PythonDbfReadsAConvertedContactPersonTable) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    const auto old = MakeStructure({{"Id", FieldInfo::Int32},
                                    {"PartnerId", FieldInfo::Int32},
                                    {"Types", FieldInfo::Int32},
                                    {"Name", FieldInfo::Character, 152},
                                    {"EmAddr", FieldInfo::Memo},
                                    {"PhNum", FieldInfo::Memo}});
    WithTable(path, "contact_person", old.get(), [](CodeBaseTable& table) {
        for (int32_t id : {1, 2}) {
            auto append = table.Append(TableEditOptions{});
            // Fields are set by position: 0 is Id, 1 PartnerId, 3 Name and 4 EmAddr.
            table.SetInt32(0, id);
            table.SetInt32(1, 9);
            table.SetString(3, "Name " + std::to_string(id));
            table.SetMemoValue(4, "p" + std::to_string(id) + "@example.com");
            append->Commit();
        }
        // The second record, the last appended, is deleted; Python must report it as deleted after
        // conversion.
        table.DeleteRecord();
    });
    {
        CodeBaseTableFactory factory(path);
        ContactPersonPersistencyCodeBase people(factory);
        // Opening converts the old table; the block ends before the files are copied.
        people.Open(nullptr);
    }
    // The data and memo files are copied under the .dbf and .fpt names the Python reader opens.
    std::filesystem::copy_file(folder.File("contact_person.d"), folder.File("people.dbf"));
    std::filesystem::copy_file(folder.File("contact_person.e"), folder.File("people.fpt"));
    int exitCode = -1;
    const std::string output = RunProgram(
        {"/usr/bin/python3", "-c",
         "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\n"
         "print(','.join(t.field_names))\n"
         "for r in t: print(r.id, r.partnerid, r.firstname[2:].strip(), r.emaddr, dbf.is_deleted(r))\n",
         folder.File("people.dbf")},
        &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    // The converted table has more fields than the old one; the old Name reads back from
    // firstname, and the deleted flag survives.
    EXPECT_EQ(output,
              "id,partnerid,types,firstname,emaddr,phnum,title,lastname,position\n"
              "1 9 Name 1 p1@example.com False\n2 9 Name 2 p2@example.com True\n");
}

}  // namespace
