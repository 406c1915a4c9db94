// One rule's expression values walked out of the real table file: the walk
// stops at the next rule, skips rules without values and fails cleanly when
// the table object is gone underneath it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/util/RetryableActionException.h"
#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"
#include "PersistencyTestSupport.h"
#include "tests/codebase/engine/EngineTestSupport.h"

namespace {

using namespace persistency_test;

// Each case starts with five values for rules 3, 5 and 7, written out of entity order, in a fresh
// folder.
class RuleExpressionValueEnumeratorTest : public FolderFixture {
protected:
    void SetUp() override {
        m_values = std::make_unique<NotificationExpressionValuePersistencyCodeBase>(m_factory);
        m_values->Open(nullptr);
        // Written out of order on purpose: the walk must come back by entity.
        const NotificationExpressionValue rows[] = {
            {5, 30, true}, {7, 1, false}, {3, 9, true}, {5, 10, false}, {5, 20, true},
        };
        for (const auto& row : rows) {
            m_values->SetExpressionValue(row.RuleId, row.EntityId, row.Value);
        }
    }

    std::unique_ptr<NotificationExpressionValuePersistencyCodeBase> m_values;
};

TEST_F(RuleExpressionValueEnumeratorTest, EachRuleGetsItsOwnValuesByEntity) {
    struct Case {
        int32_t rule;
        std::vector<NotificationExpressionValue> expected;
    };
    // Rule 5's values come back by entity (10, 20, 30), although they were written as 30, 10, 20.
    // Rules 1, 4, 6 and 8 lie before, between and after the rules that have values, and each
    // yields nothing instead of running into a neighbour.
    const Case cases[] = {
        {3, {{3, 9, true}}},
        {5, {{5, 10, false}, {5, 20, true}, {5, 30, true}}},
        {7, {{7, 1, false}}},
        {1, {}},
        {4, {}},
        {6, {}},
        {8, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Drain(*m_values->EnumerateExpressionValues(c.rule)), c.expected) << "rule " << c.rule;
    }
}

// Once a walk has returned false, further Next calls keep returning false.
TEST_F(RuleExpressionValueEnumeratorTest, AnEndedWalkStaysEnded) {
    auto walk = m_values->EnumerateExpressionValues(7);
    NotificationExpressionValue item;
    ASSERT_TRUE(walk->Next(item));
    EXPECT_FALSE(walk->Next(item));
    EXPECT_FALSE(walk->Next(item));
}

TEST_F(RuleExpressionValueEnumeratorTest, TheTableGoneUnderTheWalkIsReported) {
    auto walk = m_values->EnumerateExpressionValues(5);
    NotificationExpressionValue item;
    ASSERT_TRUE(walk->Next(item));
    EXPECT_EQ(item, (NotificationExpressionValue{5, 10, false}));
    // Destroying the store closes the table while the walk still holds a position in it.
    m_values.reset();
    try {
        // The next step must throw ResourceNoLongerAvailableException with code 102. Any other
        // exception leaves the test.
        walk->Next(item);
        ADD_FAILURE() << "the walk went on over a closed table";
    } catch (const ResourceNoLongerAvailableException& failure) {
        EXPECT_EQ(failure.Code(), 102);
        EXPECT_NE(std::string(failure.what()).find("is no longer available"), std::string::npos) << failure.what();
    }
}

TEST_F(RuleExpressionValueEnumeratorTest, PythonDbfReadsTheValuesWeWrote) {
    // The store is released first, so the copy is taken while the table is closed.
    m_values.reset();
    // TablePath gives the .d data file, which is copied under the name the reader opens.
    std::filesystem::copy_file(TablePath("notification_expression_value"), m_folder.File("values.dbf"));
    int exitCode = -1;
    const std::string output = xbase::test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\n"
         "for r in sorted(t, key=lambda r: (r.ruleid, r.entityid)): print(r.ruleid, r.entityid, r.value)\n",
         m_folder.File("values.dbf")},
        &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    // Sorted by rule and entity, the reader sees all five values, with true read as 1 and false as
    // 0.
    EXPECT_EQ(output, "3 9 1\n5 10 0\n5 20 1\n5 30 1\n7 1 0\n");
}

}  // namespace
