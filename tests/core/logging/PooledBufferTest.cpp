#include "core/logging/PooledBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "tests/support/AssertionRecorder.h"

TEST(PooledBufferTest, LeasesAreExclusive) {
    testsupport::AssertionRecorder reported;
    auto buffer = CreatePooledBuffer(16);
    {
        PoolLease lease = PoolLease::Acquire(buffer);
        EXPECT_TRUE(buffer->InUse());
        EXPECT_THROW(PoolLease::Acquire(buffer), Exception);
        EXPECT_EQ(reported.Expressions(), (std::vector<std::string>{"!m_inUse"}));
        EXPECT_TRUE(buffer->InUse());
        lease.Release();
        EXPECT_FALSE(buffer->InUse());
        lease.Release();
        EXPECT_EQ(reported.Expressions().back(), "m_inUse");
    }
    PoolLease again = PoolLease::Acquire(buffer);
    EXPECT_TRUE(buffer->InUse());
}

TEST(PooledBufferTest, HalvesAndUseWithoutLease) {
    testsupport::AssertionRecorder reported;
    auto buffer = CreatePooledBuffer(7);
    {
        PoolLease lease = PoolLease::Acquire(buffer);
        const auto halves = buffer->SplitInHalves();
        EXPECT_EQ(halves.first.second, 3u);
        EXPECT_EQ(halves.second.second, 4u);
        EXPECT_EQ(halves.second.first, halves.first.first + 3);
        EXPECT_TRUE(reported.Expressions().empty());
    }
    EXPECT_EQ(buffer->Size(), 7u);
    EXPECT_EQ(reported.Expressions(), (std::vector<std::string>{"m_inUse"}));
}
