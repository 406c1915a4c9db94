// Tools we did not write read what the persistency wrote: python3-dbf a
// converted "user" table, XBase::Index (libdbd-xbase-perl) the partner tags
// in the order our cursors walk them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "codebase/CodeBaseTableCursor.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/PartnerTables.h"
#include "persistency/codebase/UserPersistencyCodeBase.h"
#include "persistency/codebase/UserTable.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;
using xbase::test::RunProgram;

// The old six-field user file holds ids 3 and 4 of partner 9, and the record with id 4 is deleted.
// The persistency converts the file and changes user 3, and then python3-dbf must read every field
// of the current layout, the change and the deletion flag.
TEST(PeerToolsTest, PythonDbfReadsAConvertedUserTable) {
    TempFolder folder;
    const auto v0 = MakeStructure({FieldInfo("Id", FieldInfo::Int32), FieldInfo("PartnerId", FieldInfo::Int32),
                                   FieldInfo("Name", FieldInfo::Character, 52),
                                   FieldInfo("Password", FieldInfo::Character, 52), FieldInfo("RoleId", FieldInfo::Int32),
                                   FieldInfo("ContPersId", FieldInfo::Int32)});
    WithTable(folder.Path().string(), "user", v0.get(), [](CodeBaseTable& table) {
        for (int32_t id : {3, 4}) {
            auto append = table.Append(TableEditOptions{});
            table.SetInt32("Id", id);
            table.SetInt32("PartnerId", 9);
            table.SetString("Name", "user" + std::to_string(id));
            table.SetString("Password", "pw");
            append->Commit();
        }
        // This deletes the current record, which after the loop is the last one appended (id 4).
        // The reader later reports it as deleted.
        table.DeleteRecord();
    });
    {
        CodeBaseTableFactory factory(folder.Path().string());
        // Opening through the persistency class converts the file to the current user layout. The
        // reader's field list below shows that layout.
        UserPersistencyCodeBase users(factory);
        users.Open(nullptr);
        UserInfo change;
        change.Id = 3;
        change.FullName = "Stone";
        // Only Id and FullName are set. The reader finds "Stone" in the lastname column of user 3.
        users.ModifyUser(change);
    }
    // The reader looks for a .dbf file and a .fpt file beside it, so the .d and .e files are
    // copied under those names.
    std::filesystem::copy_file(folder.File("user.d"), folder.File("back.dbf"));
    std::filesystem::copy_file(folder.File("user.e"), folder.File("back.fpt"));
    int exitCode = -1;
    const std::string output = RunProgram(
        {"/usr/bin/python3", "-c",
         "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\n"
         "print(','.join(t.field_names))\n"
         "for r in t: print(r.id, r.partnerid, r.name[2:].strip(), dbf.is_deleted(r), r.lastname.strip())\n",
         folder.File("back.dbf")},
        &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    // The record with id 4 survives the conversion with its deleted flag still set, and its
    // lastname stays empty.
    EXPECT_EQ(output,
              "id,partnerid,name,password,roleid,emaddr,emaddrhash,fstlogtime,lstlogtime,dcastatus,dcaguid,dcainfo,"
              "pwdhash,flags,firstname,lastname,title,phnum\n"
              "3 9 user3 False Stone\n4 9 user4 True \n");
}

// Sixty partners are added, some modified and some removed, so that every tag's order differs from
// record order. Perl's XBase::Index must then list the record numbers of each tag in the same
// order as a forward CodeBaseTableCursor.
TEST(PeerToolsTest, XBaseIndexListsThePartnerTagsInOurCursorOrder) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    CodeBaseTableFactory factory(path);
    {
        PartnerPersistencyCodeBase partners(factory);
        partners.Open(nullptr);
        for (int i = 0; i < 60; ++i) {
            PartnerInfo partner;
            // 37 and 60 share no factor, so (i * 37) % 60 gives every name from "partner 0" to
            // "partner 59" once, out of insertion order. For example, i = 1 gives "partner 37",
            // and i = 2 gives "partner 14".
            partner.Name = NameText(OptionalNonEmptyString("partner " + std::to_string((i * 37) % 60)));
            partner.ParentId = i % 7;
            // (i * 13) % 11 - 5 ranges from -5 to 5, so negative keys are in the index too. For
            // example, i = 1 gives 13 % 11 - 5 = -3.
            partner.ExternalPartnerProperties.GreatPlainsId = (i * 13) % 11 - 5;
            partners.AddPartner(partner, UnixTime::FromSeconds(1000 + (i * 17) % 23));
        }
        // Ids 1, 4, ..., 58 (twenty partners) get a new parent and a time of 2000 - id, which
        // reorders them in the keys that use those fields.
        for (int32_t id = 1; id <= 60; id += 3) {
            PartnerInfo change;
            change.Id = id;
            change.ParentId = id % 5;
            partners.ModifyPartner(change, UnixTime::FromSeconds(2000 - id));
        }
        // This removes ids 2, 11, 20, 29, 38, 47 and 56.
        for (int32_t id = 2; id <= 60; id += 9) {
            partners.RemovePartner(id, UnixTime::FromSeconds(3000));
        }
    }
    // The .x index file is copied under the .cdx name that XBase::Index opens.
    std::filesystem::copy_file(folder.File("partner.x"), folder.File("partner.cdx"));
    // The script opens one tag of the index as character keys and prints the record number of each
    // key in the tag's order.
    const std::string script =
        "use XBase::Index;\n"
        "my ($file, $tag) = @ARGV;\n"
        "my $index = XBase::Index->new($file, tag => $tag, type => 'C') or die XBase::Index->errstr;\n"
        "$index->prepare_select or die $index->errstr;\n"
        "while (my ($key, $recno) = $index->fetch) { print \"$recno\\n\"; }\n";
    // A null structure opens the existing partner file as it is, so its tags are read exactly as
    // the persistency left them.
    WithTable(path, "partner", nullptr, [&](CodeBaseTable& table) {
        for (const auto& tag : PartnerTableStructure().GetIndexes()) {
            std::vector<std::string> ours;
            // The cursor takes a shared_ptr, but the table belongs to WithTable. The empty deleter
            // stops the cursor from destroying it.
            auto shared = std::shared_ptr<CodeBaseTable>(&table, [](CodeBaseTable*) {});
            CodeBaseTableCursor cursor(shared, tag->GetName(), "", CodeBaseTableCursor::Forward);
            while (cursor.Next()) ours.push_back(std::to_string(table.RecNo()));
            int exitCode = -1;
            const std::string output =
                RunProgram({"perl", "-e", script, folder.File("partner.cdx"),
                            table.GetEngineTable()->StoredTagName(TagNameInMode(tag->GetName(), table.GetIndexMode()))},
                           &exitCode);
            ASSERT_EQ(exitCode, 0) << tag->GetName() << output;
            std::vector<std::string> theirs;
            std::istringstream lines(output);
            for (std::string line; std::getline(lines, line);) theirs.push_back(line);
            // More than twenty records per tag keeps an empty walk from passing by matching an
            // empty perl output.
            EXPECT_GT(ours.size(), 20u) << tag->GetName();
            EXPECT_EQ(theirs, ours) << tag->GetName();
        }
    });
}

}  // namespace
