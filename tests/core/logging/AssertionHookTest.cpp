#include "core/logging/AssertionHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/AssertionRecorder.h"

namespace {

class AssertionHookTest : public ::testing::Test {
protected:
    testsupport::AssertionRecorder m_recorder;
};

}  // namespace

TEST_F(AssertionHookTest, ReportsExpressionTextAndGoesOn) {
    const int value = 3;
    EXPECT_FALSE(QUINDLE_ASSERT(value == 4));
    EXPECT_TRUE(QUINDLE_ASSERT(value == 3));
    QUINDLE_ASSERT(!"Unable to pretty print");
    EXPECT_EQ(m_recorder.Expressions(),
              (std::vector<std::string>{"value == 4", "!\"Unable to pretty print\""}));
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
    EXPECT_EQ(m_recorder.Expressions(), std::vector<std::string>{"seen"});
}

TEST(AssertionHookWithoutCallbackTest, DoesNothing) {
    SetAssertionCallback(nullptr);
    AssertionHook(nullptr, 0, "nobody listens");
}
