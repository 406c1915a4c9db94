#include "core/logging/AssertionHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_reported;

void RecordAssertionHookAssertion(const char*, int, const char* expression) { g_reported.push_back(expression); }

class AssertionHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_reported.clear();
        SetAssertionCallback(&RecordAssertionHookAssertion);
    }
    void TearDown() override { SetAssertionCallback(nullptr); }
};

}  // namespace

TEST_F(AssertionHookTest, ReportsExpressionTextAndGoesOn) {
    const int value = 3;
    EXPECT_FALSE(QUINDLE_ASSERT(value == 4));
    EXPECT_TRUE(QUINDLE_ASSERT(value == 3));
    QUINDLE_ASSERT(!"Unable to pretty print");
    ASSERT_EQ(g_reported.size(), 2u);
    EXPECT_EQ(g_reported[0], "value == 4");
    EXPECT_EQ(g_reported[1], "!\"Unable to pretty print\"");
}

TEST_F(AssertionHookTest, NestedScopesSuppressUntilBothEnd) {
    {
        AssertionsDisabledScope outer;
        {
            AssertionsDisabledScope inner;
            EXPECT_EQ(AssertionSuppressionCounter(), -2);
            AssertionHook(nullptr, 0, "hidden");
        }
        AssertionHook(nullptr, 0, "still hidden");
    }
    EXPECT_EQ(AssertionSuppressionCounter(), 0);
    AssertionHook(nullptr, 0, "seen");
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0], "seen");
}

TEST(AssertionHookWithoutCallbackTest, DoesNothing) {
    SetAssertionCallback(nullptr);
    AssertionHook(nullptr, 0, "nobody listens");
}
