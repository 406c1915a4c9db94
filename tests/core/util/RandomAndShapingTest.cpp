/*
 * Tests for the random sources and for character shaping. The random sources cover per-thread
 * Mersenne Twister engines, uniform integer draws from the engine and from a cryptographic source,
 * random alphanumeric text, and a hash-seeded NumberSource that repeats its sequence for the same
 * seed. ShapingRecipe parses rules of a character set and a count, and for each rule not yet met
 * inserts characters at positions drawn from its NumberSource. ScriptedSource replaces that source
 * so tests can fix each draw and record the ranges requested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "core/util/CharacterShaping.h"
#include "core/util/RandomSources.h"
#include "tests/support/AssertionRecorder.h"

namespace {

// A number source that records its draws and answers from a script.
class ScriptedSource : public NumberSource {
public:
    // calls is borrowed, so the caller's vector must outlive the source.
    explicit ScriptedSource(std::vector<int32_t> answers, std::vector<std::pair<int32_t, int32_t>>* calls)
        : m_answers(std::move(answers)), m_calls(calls) {}
    void Seed(const std::string&) override {}
    int32_t NextInRange(int32_t low, int32_t high) override {
        m_calls->emplace_back(low, high);
        // at() throws if the script runs out, which fails the test instead of reading past the
        // answers.
        return m_answers.at(m_next++);
    }

private:
    std::vector<int32_t> m_answers;
    size_t m_next = 0;
    std::vector<std::pair<int32_t, int32_t>>* m_calls;
};

}  // namespace

TEST(RandomSourcesTest, ThreadEnginesAreSeparateMersenneTwisters) {
    ThreadRandomEngine& mine = GetThreadRandomEngine();
    // The same thread gets the same engine object, while another thread gets a different one.
    EXPECT_EQ(&mine, &GetThreadRandomEngine());
    ThreadRandomEngine* other = nullptr;
    std::thread([&] { other = &GetThreadRandomEngine(); }).join();
    EXPECT_NE(other, &mine);
    // The engine is the standard MT19937.
    std::mt19937 reference(mine.Seed());
    // Reseeding a copy with the recorded seed must reproduce the first output of a fresh mt19937
    // given that seed.
    std::mt19937 reseeded = mine.Engine();
    reseeded.seed(mine.Seed());
    EXPECT_EQ(reseeded(), reference());
    // The C++ standard fixes the 10000th output of a default-seeded mt19937, which this pins.
    std::mt19937 standard;
    standard.discard(9999);
    EXPECT_EQ(standard(), 4123659995u);
}

TEST(RandomSourcesTest, UniformRandomIntStaysInRange) {
    // The engine's draw and the cryptographic one keep the same contract.
    for (auto draw : {&UniformRandomInt, &CryptoUniformRandomInt}) {
        std::set<int64_t> seen;
        for (int i = 0; i < 2000; ++i) {
            // Both bounds are inclusive: the six values from -2 to 3 must all appear over 2000
            // draws.
            const int64_t value = draw(-2, 3);
            ASSERT_GE(value, -2);
            ASSERT_LE(value, 3);
            seen.insert(value);
        }
        EXPECT_EQ(seen.size(), 6u);
        // Equal bounds return that single value.
        EXPECT_EQ(draw(7, 7), 7);
        // A bound of 2^40 checks ranges wider than 32 bits.
        const int64_t wide = draw(0, int64_t{1} << 40);
        EXPECT_LE(wide, int64_t{1} << 40);
    }
}

TEST(RandomSourcesTest, GenerateRandomAlphanumeric) {
    EXPECT_EQ(GenerateRandomAlphanumeric(0), "");
    const std::string text = GenerateRandomAlphanumeric(50);
    ASSERT_EQ(text.size(), 50u);
    for (const char c : text) EXPECT_NE(kRandomAlphabet.find(c), std::string::npos) << c;
    EXPECT_NE(GenerateRandomAlphanumeric(50), text);
    // Every character of the alphabet turns up.
    const std::string many = GenerateRandomAlphanumeric(20000);
    // Over 20000 draws, every one of the 62 distinct characters is expected to appear.
    EXPECT_EQ(std::set<char>(many.begin(), many.end()).size(), 62u);
}

TEST(RandomSourcesTest, HashNumberSourceIsReproducible) {
    HashNumberSource first, second;
    first.Seed("seed");
    second.Seed("seed");
    std::vector<int32_t> a, b;
    for (int i = 0; i < 50; ++i) {
        a.push_back(first.NextInRange(0, 100));
        b.push_back(second.NextInRange(0, 100));
        EXPECT_GE(a.back(), 0);
        EXPECT_LE(a.back(), 100);
    }
    EXPECT_EQ(a, b);
    // (0, 0) gives 0 and still moves on.
    HashNumberSource third;
    third.Seed("seed");
    // A (0, 0) draw still consumes one step of the sequence, so this source's second draw equals
    // a[1].
    EXPECT_EQ(third.NextInRange(0, 0), 0);
    EXPECT_EQ(third.NextInRange(0, 100), a[1]);
    // The first draw is the digest's first four bytes scaled: HAVAL-128/3 of
    // "abc" starts with 9E40ED88.
    HashNumberSource fourth;
    fourth.Seed("abc");
    // The scaling is the digest value times the range over 2^32 - 1, truncated toward zero.
    EXPECT_EQ(fourth.NextInRange(0, 1000000), static_cast<int32_t>(1000000.0 * (0x9E40ED88u / 4294967295.0)));
    EXPECT_EQ(fourth.NextInRange(-5, -5), -5);
}

TEST(CharacterShapingTest, ParseCharacterSet) {
    const auto az = ParseCharacterSet("a-z");
    ASSERT_TRUE(az);
    // A reversed range is normalised: "z-a" has 26 members starting at 'a'.
    const auto za = ParseCharacterSet("z-a");
    ASSERT_TRUE(za);
    EXPECT_EQ(za->Size(), 26u);
    EXPECT_EQ(za->At(0), 'a');
    EXPECT_EQ(az->At(25), 'z');
    const auto single = ParseCharacterSet("x");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->Size(), 1u);
    EXPECT_TRUE(single->Contains('x'));
    // A part that starts with '-' and an empty text both fail to parse and give nullptr.
    EXPECT_EQ(ParseCharacterSet("-x"), nullptr);
    EXPECT_EQ(ParseCharacterSet(""), nullptr);
    // Parts keep their order: a-c gives 3, X gives 1, 0-1 gives 2, and "q-" gives the single q,
    // for 7 in total.
    const auto mixed = ParseCharacterSet("a-c,X,0-1,q-");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->Size(), 7u);
    std::string all;
    for (size_t i = 0; i < mixed->Size(); ++i) all.push_back(mixed->At(i));
    EXPECT_EQ(all, "abcX01q");
    EXPECT_FALSE(mixed->Contains('d'));
    // Only the first character of each part counts.
    const auto longParts = ParseCharacterSet("ab-yz");
    ASSERT_TRUE(longParts);
    // Only 'a' and 'y' are used, so the range a to y has 25 members.
    EXPECT_EQ(longParts->Size(), 25u);
}

TEST(CharacterShapingTest, OutOfRangeIndexesReportAssertions) {
    testsupport::AssertionRecorder recorder;
    // An index past the range still returns m_from + i ('d' here) after the assertion fires.
    CharacterRange range('a', 'c');
    EXPECT_EQ(range.At(3), 'd');
    EXPECT_EQ(recorder.Expressions(), std::vector<std::string>{"m_from + i <= m_to"});
    recorder.Clear();
    // An index past a parsed set returns '\0' with a plain false assertion.
    EXPECT_EQ(ParseCharacterSet("a-c")->At(3), '\0');
    EXPECT_EQ(recorder.Expressions(), std::vector<std::string>{"false"});
}

TEST(CharacterShapingTest, DrawsPositionThenIndexFromOneSequence) {
    std::vector<std::pair<int32_t, int32_t>> calls;
    // Trace: "12ABCD" already holds two digits, so the digit rule is met and draws nothing.
    // Position 0 of 0 to 6 and index 0 insert 'a' to give "a12ABCD". Position 5 of 0 to 7 and
    // index 25 then insert 'z', giving "a12ABzCD".
    ShapingRecipe recipe("0-9:2|a-z:2",
                         std::make_unique<ScriptedSource>(std::vector<int32_t>{0, 0, 5, 25}, &calls));
    EXPECT_EQ(recipe.Apply("12ABCD"), "a12ABzCD");
    // Position over the current length, index over the class size; the met
    // rule draws nothing.
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 6}, {0, 26}, {0, 7}, {0, 26}}));
}

TEST(CharacterShapingTest, IndexAtTheClassSizeTakesTheLastCharacter) {
    std::vector<std::pair<int32_t, int32_t>> calls;
    // Position 1 puts the character between X and Y. Index 3 equals the class size, yet it maps to
    // the last character 'c' without an assertion.
    ShapingRecipe recipe("a-c:1", std::make_unique<ScriptedSource>(std::vector<int32_t>{1, 3}, &calls));
    testsupport::AssertionRecorder recorder;
    EXPECT_EQ(recipe.Apply("XY"), "XcY");
    EXPECT_TRUE(recorder.Expressions().empty());
}

TEST(CharacterShapingTest, HashShapingIsDeterministic) {
    const std::string hex = "0123456789ABCDEF0123";
    // The hex text has no lowercase letters, so both wanted letters are inserted, giving 20 + 2
    // characters.
    ShapingRecipe first("a-z:2", std::make_unique<HashNumberSource>());
    const std::string shaped = first.Apply(hex);
    EXPECT_EQ(shaped.size(), 22u);
    int lower = 0;
    for (const char c : shaped) lower += (c >= 'a' && c <= 'z');
    EXPECT_EQ(lower, 2);
    std::string otherThread;
    // A recipe built on another thread gives the same output, so HashNumberSource does not depend
    // on the per-thread engine.
    std::thread([&] {
        ShapingRecipe second("a-z:2", std::make_unique<HashNumberSource>());
        otherThread = second.Apply(hex);
    }).join();
    EXPECT_EQ(otherThread, shaped);
    // Empty recipes, and rules without a positive count, change nothing.
    for (const char* text : {"", "a-z:0", "a-z:-2", "a-z:x", "a-z", "-a:3"}) {
        ShapingRecipe none(text, std::make_unique<HashNumberSource>());
        EXPECT_EQ(none.Apply(hex), hex) << text;
    }
    // A recipe mixing classes, with ':' itself as a member.
    ShapingRecipe mixed("A-Z:1|::2|0-9:25", std::make_unique<HashNumberSource>());
    const std::string result = mixed.Apply(hex);
    EXPECT_EQ(result.size(), 20u + 2 + 11);  // 14 digits present, 25 wanted
    EXPECT_EQ(std::count(result.begin(), result.end(), ':'), 2);
}
