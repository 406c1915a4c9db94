/*
 * These tests pin down the remote naming rules. Revision 1 uses the bare log name and higher
 * revisions add "@" and 8 lower-case hex digits, which parsing accepts only in that exact form. A
 * change group path splits the id into two 8-digit hex levels. A chunk file is named after its
 * inclusive id range, discriminator and compression. Temporary group folders sit beside their
 * group with random suffixes.
 */
#include <gtest/gtest.h>

#include "storage/backupregister/changelog/RemoteLogNames.h"

namespace DbChangeLog {
namespace {

TEST(RemoteLogNamesTest, RevisionFolderNames) {
    EXPECT_EQ(RevisionFolderName({"br", 1}), "br");
    EXPECT_EQ(RevisionFolderName({"br", 2}), "br@00000002");
    // 255 is written as "000000ff", in lower-case hex.
    EXPECT_EQ(RevisionFolderName({"br", 255}), "br@000000ff");

    struct Case {
        const char* text;
        bool valid;
        int32_t number;
    };
    // Parsing refuses upper-case or non-hex digits, fewer than 8 digits, an empty suffix, revision
    // 0 and 80000000; only the bare name and exact lower-case forms pass.
    const Case cases[] = {
        {"br", true, 1},           {"br@0000000a", true, 10}, {"br@0000000G", false, 0}, {"br@123", false, 0},
        {"br@", false, 0},         {"br@00000000", false, 0}, {"br@80000000", false, 0}, {"br@0000000A", false, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseRevisionFolderName(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(parsed->Name, "br");
            EXPECT_EQ(parsed->Number, c.number);
        }
    }
}

TEST(RemoteLogNamesTest, GroupPathsAndChunkNames) {
    EXPECT_EQ(ChangeGroupPath(1).String(), "00000000/00000001");
    // 4886718345 is 0x123456789, so the high 32 bits give "00000001" and the low 32 bits give
    // "23456789".
    EXPECT_EQ(ChangeGroupPath(4886718345).String(), "00000001/23456789");

    ChunkInfo one;
    one.ChangeIdRange = ChangeIdRange(1, 1, BoundKind::Inclusive);
    // Both ids are inclusive and written as 16 hex digits. No compression gives a plain ".bin".
    EXPECT_EQ(ChunkFileName(one), "log_0000000000000001_0000000000000001_00000000.bin");

    ChunkInfo zlib;
    zlib.ChangeIdRange = ChangeIdRange(4097, 4352, BoundKind::Inclusive);
    zlib.CompressionType = 1;
    zlib.Discriminator = 31;
    const SharedPath path = SharedPath(RevisionFolderName({"br", 3})) / ChangeGroupPath(4097) / ChunkFileName(zlib);
    // 4097 is 0x1001 and 4352 is 0x1100. Discriminator 31 becomes "0000001f" and compression 1
    // adds ".z".
    EXPECT_EQ(path.String(), "br@00000003/00000000/00001001/log_0000000000001001_0000000000001100_0000001f.bin.z");
    // Parsing the generated name yields the same ChunkInfo back.
    EXPECT_EQ(ParseChunkFileName(ChunkFileName(zlib)), zlib);
}

TEST(RemoteLogNamesTest, OnlyStrictChunkNamesParse) {
    const char* refused[] = {
        "log_0000000000000002_0000000000000001_00000000.bin",   // last below first
        "log_0000000000000000_0000000000000001_00000000.bin",   // first id 0
        "log_000000000000000A_000000000000000B_00000000.bin",   // upper-case digits
        "log_0000000000000001_0000000000000001_00000000.bin.gzip",
        "log_8000000000000000_8000000000000001_00000000.bin",   // negative as signed
        "log_0000000000000001_7fffffffffffffff_00000000.bin",   // no exclusive end
        "../log_0000000000000001_0000000000000001_00000000.bin",
    };
    for (const char* name : refused) {
        EXPECT_FALSE(ParseChunkFileName(name).has_value()) << name;
    }
    const auto gz = ParseChunkFileName("log_0000000000000001_0000000000000010_ffffffff.bin.gz");
    ASSERT_TRUE(gz.has_value());
    EXPECT_EQ(gz->CompressionType, 2);
    EXPECT_EQ(gz->Discriminator, 0xffffffffu);
    // Ids 1 through 0x10 inclusive make 16 ids; ".gz" gives compression 2 and all-f digits the
    // largest discriminator.
    EXPECT_EQ(gz->ChangeIdRange.GetSize(), 16);
}

TEST(RemoteLogNamesTest, TemporaryFoldersSitBesideTheGroupWithRandomNames) {
    const SharedPath group = SharedPath("br") / ChangeGroupPath(1);
    const SharedPath first = TemporaryGroupPath(group);
    EXPECT_EQ(first.Parent(), group.Parent());
    // The leaf is the group's leaf, a dot and 8 more characters, and two calls give different
    // paths.
    EXPECT_EQ(first.Leaf().size(), std::string("00000001.").size() + 8);
    EXPECT_EQ(first.Leaf().rfind("00000001.", 0), 0u);
    EXPECT_NE(first, TemporaryGroupPath(group));
}

}  // namespace
}  // namespace DbChangeLog
