#include "model/CabinetInfo.h"

#include <gtest/gtest.h>

namespace {

CabinetInfo Sample() {
    CabinetInfo cabinet(OptionalValue<int32_t>(17));
    cabinet.BlockType = BlockType::Patch;
    cabinet.Location = std::string("store-1");
    cabinet.Size = 4096;
    cabinet.Timestamp = 1700000000;
    cabinet.SessionId = 3;
    return cabinet;
}

TEST(CabinetInfoTest, Construction) {
    const CabinetInfo absent;
    EXPECT_FALSE(absent.Id.IsPresent());
    EXPECT_EQ(absent.Id.Value(), 0);
    EXPECT_EQ(absent.BlockType, BlockType::Undefined);
    EXPECT_FALSE(absent.Location.IsPresent());
    EXPECT_EQ(absent.Size, 0);
    EXPECT_EQ(absent.Timestamp, 0);
    EXPECT_TRUE(absent.Flags.None());
    EXPECT_FALSE(absent.SessionId.IsPresent());
    EXPECT_FALSE(absent.IsDefragmented());
    EXPECT_FALSE(absent.IsCreatedInSeedingMode());
    EXPECT_FALSE(absent.IsDefragmentationRequested());

    const CabinetInfo numbered(OptionalValue<int32_t>(17));
    EXPECT_TRUE(numbered.Id.IsPresent());
    EXPECT_EQ(numbered.Id.Value(), 17);

    OptionalValue<int32_t> stale;
    stale.Value() = 9;
    EXPECT_EQ(CabinetInfo(stale).Id.Value(), 0);
}

TEST(CabinetInfoTest, AsDefragmentedKeepsEverythingElse) {
    CabinetInfo requested = Sample().WithFlag(CabinetFlags::DefragmentationRequested, true);
    const CabinetInfo defragmented = requested.AsDefragmented();
    EXPECT_TRUE(defragmented.IsDefragmented());
    EXPECT_TRUE(defragmented.IsDefragmentationRequested());
    CabinetInfo expected = requested;
    expected.Flags.Set(CabinetFlags::Defragmented);
    EXPECT_EQ(defragmented, expected);
    EXPECT_FALSE(requested.IsDefragmented());  // the original is unchanged

    EXPECT_EQ(defragmented.AsDefragmented(), defragmented);
    const CabinetInfo blank;
    EXPECT_FALSE(blank.AsDefragmented().Id.IsPresent());
}

TEST(CabinetInfoTest, WithFlagTouchesOnePosition) {
    const CabinetInfo marked = Sample()
                                   .WithFlag(CabinetFlags::Present, true)
                                   .WithFlag(CabinetFlags::ToBeCleaned, true);
    const CabinetInfo cleared = marked.WithFlag(CabinetFlags::Present, false);
    EXPECT_EQ(cleared.Flags.ToRaw(), 1u << CabinetFlags::ToBeCleaned);
    EXPECT_EQ(marked.WithFlag(CabinetFlags::ToBeCleaned, true), marked);
    EXPECT_THROW(marked.WithFlag(CabinetFlags::Count, true), std::out_of_range);
    EXPECT_THROW(marked.WithFlag(CabinetFlags::Undefined, false), std::out_of_range);
}

TEST(CabinetInfoTest, SameStoredCabinet) {
    const CabinetInfo base = Sample();
    struct Case {
        const char* name;
        CabinetInfo other;
        bool same;
    };
    auto changed = [&](auto change) {
        CabinetInfo c = base;
        change(c);
        return c;
    };
    const Case cases[] = {
        {"location", changed([](CabinetInfo& c) { c.Location.Reset(); }), true},
        {"session", changed([](CabinetInfo& c) { c.SessionId = 99; }), true},
        {"present", base.WithFlag(CabinetFlags::Present, true), true},
        {"to be cleaned", base.WithFlag(CabinetFlags::ToBeCleaned, true), true},
        {"seeding", base.WithFlag(CabinetFlags::CreatedInSeedingMode, true), true},
        {"defragmented", base.AsDefragmented(), false},
        {"id absent", changed([](CabinetInfo& c) { c.Id.Reset(); }), false},
        {"id", changed([](CabinetInfo& c) { c.Id = 18; }), false},
        {"block type", changed([](CabinetInfo& c) { c.BlockType = BlockType::NoContent; }), false},
        {"size", changed([](CabinetInfo& c) { c.Size = 1; }), false},
        {"timestamp", changed([](CabinetInfo& c) { c.Timestamp = 0; }), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSameStoredCabinet(base, c.other), c.same) << c.name;
        EXPECT_EQ(IsSameStoredCabinet(c.other, base), c.same) << c.name;
    }
}

}  // namespace
