#include "core/logging/PooledBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"

namespace {

std::vector<std::string> g_pooledBufferReports;

void RecordPooledBufferAssertion(const char*, int, const char* expression) { g_pooledBufferReports.push_back(expression); }

class ReportedAssertions {
public:
    ReportedAssertions() {
        g_pooledBufferReports.clear();
        SetAssertionCallback(&RecordPooledBufferAssertion);
    }
    ~ReportedAssertions() { SetAssertionCallback(nullptr); }
};

}  // namespace

TEST(PooledBufferTest, LeasesAreExclusive) {
    ReportedAssertions reported;
    auto buffer = CreatePooledBuffer(16);
    {
        PoolLease lease = PoolLease::Acquire(buffer);
        EXPECT_TRUE(buffer->InUse());
        EXPECT_THROW(PoolLease::Acquire(buffer), Exception);
        EXPECT_EQ(g_pooledBufferReports, (std::vector<std::string>{"!m_inUse"}));
        EXPECT_TRUE(buffer->InUse());
        lease.Release();
        EXPECT_FALSE(buffer->InUse());
        lease.Release();
        EXPECT_EQ(g_pooledBufferReports.back(), "m_inUse");
    }
    PoolLease again = PoolLease::Acquire(buffer);
    EXPECT_TRUE(buffer->InUse());
}

TEST(PooledBufferTest, HalvesAndUseWithoutLease) {
    ReportedAssertions reported;
    auto buffer = CreatePooledBuffer(7);
    {
        PoolLease lease = PoolLease::Acquire(buffer);
        const auto halves = buffer->SplitInHalves();
        EXPECT_EQ(halves.first.second, 3u);
        EXPECT_EQ(halves.second.second, 4u);
        EXPECT_EQ(halves.second.first, halves.first.first + 3);
        EXPECT_TRUE(g_pooledBufferReports.empty());
    }
    EXPECT_EQ(buffer->Size(), 7u);
    EXPECT_EQ(g_pooledBufferReports, (std::vector<std::string>{"m_inUse"}));
}
