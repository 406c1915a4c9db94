/*
 * Checks the naming rules for cabinets against fixed vectors. It covers the two-level item folder
 * an identifier maps to, the text form of a cabinet file name and its strict parse back into a
 * CabinetInfo, the item folder name check, the on-disk cabinet file check and the database file
 * names. Any change to one of these formats shows up here as a changed expected string.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/logging/AssertionHook.h"
#include "storage/cabinets/CabinetNames.h"
#include "storage/cabinets/DatabaseFileName.h"
#include "tests/core/util/FileTestSupport.h"

namespace {

struct ItemFolderCase {
    int32_t id;
    const char* folder;
};

// The vectors agree with hexadecimal item numbers built from two 10-bit groups of the identifier,
// each plus one. For 0x12345678, bits 20-29 are 0x123 and bits 10-19 are 0x115, which gives
// item124 and item116. 1023 and 1024 straddle the first step of the lower group, and 0x7FFFFFFF
// gives 0x3FF+1 = 0x400 in both.
TEST(CabinetNames, ItemFolderVectors) {
    const ItemFolderCase cases[] = {
        {0, "gen1_of_2_item001_of_400/gen2_of_2_item001_of_400"},
        {5000, "gen1_of_2_item001_of_400/gen2_of_2_item005_of_400"},
        {0x12345678, "gen1_of_2_item124_of_400/gen2_of_2_item116_of_400"},
        {0x7FFFFFFF, "gen1_of_2_item400_of_400/gen2_of_2_item400_of_400"},
        {1023, "gen1_of_2_item001_of_400/gen2_of_2_item001_of_400"},
        {1024, "gen1_of_2_item001_of_400/gen2_of_2_item002_of_400"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetCabinetItemFolder(c.id), c.folder) << c.id;
    // A default CabinetInfo lands in the same folder as identifier 0.
    EXPECT_EQ(GetCabinetItemFolder(CabinetInfo()), GetCabinetItemFolder(0));
    // Identifiers 2^30 apart share their folders.
    EXPECT_EQ(GetCabinetItemFolder(5000 + (1 << 30)), GetCabinetItemFolder(5000));
}

// Sets just the four members a file name carries: identifier, block type, timestamp and the
// defragmented flag.
CabinetInfo MakeNamedCabinet(int32_t id, int32_t type, int64_t timestamp, bool defragmented) {
    CabinetInfo cabinet{OptionalValue<int32_t>(id)};
    cabinet.BlockType = BlockType::Enum(type);
    cabinet.Timestamp = timestamp;
    cabinet.Flags.Set(CabinetFlags::Defragmented, defragmented);
    return cabinet;
}

TEST(CabinetNames, FileNamesFormatAndParseBack) {
    struct Case {
        CabinetInfo cabinet;
        const char* name;
        bool parsesBack;
    };
    CabinetInfo unset;
    unset.BlockType = BlockType::NonBlockable;
    // 5000 is 0x1388, so a name opens with eight lower-case hex digits, then the type in at least
    // two hex digits. A nonzero timestamp follows in decimal, and "_d" marks a defragmented
    // cabinet. The three-digit type, the negative timestamp and the unset identifier still print,
    // but those names do not parse back.
    const Case cases[] = {
        {MakeNamedCabinet(5000, 1, 0, false), "00001388_01.qfs", true},
        {MakeNamedCabinet(5000, 1, 77, true), "00001388_01_77_d.qfs", true},
        {MakeNamedCabinet(-1, 2, 0, false), "ffffffff_02.qfs", true},
        {MakeNamedCabinet(5000, 0x1A5, 0, false), "00001388_1a5.qfs", false},
        {MakeNamedCabinet(5000, 1, -5, false), "00001388_01_-5.qfs", false},
        {unset, "Undefined_01.qfs", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CabinetFileName::ToString(c.cabinet), c.name);
        CabinetInfo parsed;
        ASSERT_EQ(CabinetFileName::Parse(c.name, parsed), c.parsesBack) << c.name;
        if (c.parsesBack) {
            EXPECT_EQ(parsed.Id.Value(), c.cabinet.Id.Value());
            EXPECT_EQ(parsed.BlockType, c.cabinet.BlockType);
            EXPECT_EQ(parsed.Timestamp, c.cabinet.Timestamp);
            EXPECT_EQ(parsed.Flags, c.cabinet.Flags);
        }
    }
}

// A failed parse must leave the cabinet untouched. The rejected names include a timestamp with a
// leading zero, an upper-case "D" or extension, a short identifier, and any text before or after
// the name.
TEST(CabinetNames, ParseIsAnchoredAndStrict) {
    const char* rejected[] = {"00001388_01_012.qfs", "00001388_01_D.qfs", "00001388_01.QFS", "1388_01.qfs",
                              "x00001388_01.qfs",    "00001388_01.qfs.tmp", "00001388_01.qfsx", "00001388_01xqfs",
                              "corrupted_00001388_01.qfs", "notes.qfs.txt", ""};
    for (const char* name : rejected) {
        CabinetInfo cabinet{OptionalValue<int32_t>(7)};
        cabinet.Size = 99;
        EXPECT_FALSE(CabinetFileName::Parse(name, cabinet)) << name;
        EXPECT_EQ(cabinet.Id.Value(), 7);
        EXPECT_EQ(cabinet.Size, 99);
    }
    CabinetInfo cabinet;
    cabinet.Size = 42;
    cabinet.Flags.Set(CabinetFlags::Present);
    // Parse accepts mixed-case hex and an explicit zero timestamp. ToString writes lower case and
    // drops the zero, so the round trip is not byte-for-byte.
    ASSERT_TRUE(CabinetFileName::Parse("0000ABcd_0F_0.qfs", cabinet));
    EXPECT_EQ(cabinet.Id.Value(), 0xABCD);
    EXPECT_EQ(cabinet.BlockType, 15);
    EXPECT_EQ(cabinet.Timestamp, 0);
    EXPECT_TRUE(cabinet.Flags.None());  // other flag bits are cleared
    EXPECT_EQ(cabinet.Size, 42);        // other members stay
    EXPECT_EQ(CabinetFileName::ToString(cabinet), "0000abcd_0f.qfs");
    ASSERT_TRUE(CabinetFileName::Parse("00001388_01_d.qfs", cabinet));
    EXPECT_TRUE(cabinet.IsDefragmented());
    EXPECT_EQ(cabinet.Timestamp, 0);
}

TEST(CabinetNames, ItemFolderNameTest) {
    EXPECT_TRUE(IsCabinetItemFolderName("gen2_of_2_item005_of_400"));
    // Only the stem is checked: a longer count or an "-old" tail still passes, and hex digits such
    // as "3ff" are accepted as the item number.
    EXPECT_TRUE(IsCabinetItemFolderName("gen2_of_2_item005_of_4000"));
    EXPECT_TRUE(IsCabinetItemFolderName("gen1_of_2_item3ff_of_400-old"));
    EXPECT_FALSE(IsCabinetItemFolderName("gen2_of_2_item"));
    EXPECT_FALSE(IsCabinetItemFolderName("cleaned_00001388_01.qfs"));
    EXPECT_FALSE(IsCabinetItemFolderName(""));
}

TEST(CabinetNames, CabinetFileTestExcludesFoldersMarkedAndForeignFiles) {
    testsupport::TempFolder folder;
    std::filesystem::create_directory(folder / "00001388_01.qfs");
    for (const char* name : {"00001389_01.qfs", "corrupted_00001388_01.qfs", "notes.qfs.txt", "00001388_01.qfs.tmp"}) {
        WriteTestFile(folder / name, "x");
    }
    // A directory with a cabinet's name is not a cabinet file, and neither are the marked, foreign
    // or temporary names beside it.
    EXPECT_FALSE(IsCabinetFile(folder / "00001388_01.qfs"));
    EXPECT_TRUE(IsCabinetFile(folder / "00001389_01.qfs"));
    EXPECT_TRUE(IsCabinetFilePath(folder / "00001389_01.qfs"));
    EXPECT_FALSE(IsCabinetFile(folder / "corrupted_00001388_01.qfs"));
    EXPECT_FALSE(IsCabinetFile(folder / "notes.qfs.txt"));
    EXPECT_FALSE(IsCabinetFile(folder / "00001388_01.qfs.tmp"));
}

TEST(CabinetNames, DatabaseFileNames) {
    EXPECT_EQ(DatabaseFileName(1), "br.db");
    EXPECT_EQ(DatabaseFileName(2), "sa.db");
    // Kind 3 has no name of its own, so the call runs with assertions disabled and falls back to
    // "Undefined.db".
    AssertionsDisabledScope quiet;
    EXPECT_EQ(DatabaseFileName(3), "Undefined.db");
}

}  // namespace
