#include "platform/MappedBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

using platform::MappedBuffer;

namespace {

constexpr size_t kPage = 4096;
constexpr uint8_t kMark = 0xA5;

// A mapping handed on keeps its bytes; a fresh one starts zeroed. (Its
// address alone could be that of a mapping just given back.)
bool Marked(const MappedBuffer& buffer) {
    return buffer.Data()[0] == kMark;
}

// Takes whatever an earlier case left parked, so each case starts empty.
void DrainParked() {
    MappedBuffer drain;
    drain.Reserve(1);
    drain.Release();
}

}  // namespace

TEST(MappedBufferTest, AParkedMappingServesOnlyARequestItHoldsRoomFor) {
    struct Case {
        const char* what;
        size_t parked;
        size_t wanted;
        bool reused;
    };
    const Case cases[] = {
        {"the same size", 4 * kPage, 4 * kPage, true},
        {"less", 4 * kPage, kPage + 1, true},
        {"one byte more", 4 * kPage, 4 * kPage + 1, false},
        {"four times as much", 4 * kPage, 16 * kPage, false},
    };
    for (const Case& c : cases) {
        DrainParked();
        MappedBuffer first;
        first.Reserve(c.parked);
        first.Data()[0] = kMark;
        first.Park();
        EXPECT_EQ(first.Data(), nullptr) << c.what;

        MappedBuffer second;
        second.Reserve(c.wanted);
        EXPECT_EQ(Marked(second), c.reused) << c.what;
        ASSERT_GE(second.Capacity(), c.wanted) << c.what;
        // The whole room is there to be written.
        std::memset(second.Data(), 0, c.wanted);
        if (!c.reused) {
            // The smaller mapping stays parked for a request it fits.
            MappedBuffer third;
            third.Reserve(c.parked);
            EXPECT_TRUE(Marked(third)) << c.what;
        }
    }
    DrainParked();
}

TEST(MappedBufferTest, ParkingKeepsTheLargerOfTwoMappings) {
    for (const bool largerFirst : {true, false}) {
        DrainParked();
        MappedBuffer larger;
        MappedBuffer smaller;
        larger.Reserve(8 * kPage);
        smaller.Reserve(2 * kPage);
        larger.Data()[0] = kMark;
        if (largerFirst) {
            larger.Park();
            smaller.Park();
        } else {
            smaller.Park();
            larger.Park();
        }
        MappedBuffer next;
        next.Reserve(8 * kPage);
        EXPECT_TRUE(Marked(next)) << (largerFirst ? "larger parked first" : "smaller parked first");
    }
    DrainParked();
}
