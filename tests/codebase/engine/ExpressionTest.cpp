/*
 * Checks KeyExpression against hand-built records in four ways: which filters a record satisfies,
 * which texts fail to parse and with what message, whether keys built from records sort in the
 * order of their values, and whether a parsed expression reports itself as logical or character.
 * MakeRecord lays out a Values at the offsets kExpressionFields gives. Each test parses its
 * expression against those same fields before evaluating it on such records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/KeyExpression.h"

namespace xbase {
namespace {

// One record of a table with the field types the tag filters test:
// numeric texts (Actual N1, Day N5), integers (active, Flags), a text
// (Name C10) and a double (Amount).
const std::vector<Field> kExpressionFields = {
    {"ACTUAL", 'N', 1, 0, 1}, {"DAY", 'N', 5, 0, 2},  {"ACTIVE", 'I', 4, 0, 7},
    {"FLAGS", 'I', 4, 0, 11}, {"NAME", 'C', 10, 0, 15}, {"AMOUNT", 'B', 8, 0, 25},
};
// Byte 0 holds the deleted mark and the fields follow back to back: ACTUAL at 1 (one byte), DAY 2
// to 6, ACTIVE 7 to 10, FLAGS 11 to 14, NAME 15 to 24 and AMOUNT 25 to 32, which makes 33 bytes in
// all.
constexpr size_t kExpressionRecordLength = 33;

struct Values {
    std::optional<int> actual = std::nullopt;  // nullopt: the field is blank
    std::optional<int> day = std::nullopt;
    int32_t active = 0;
    int32_t flags = 0;
    std::string name = {};
    double amount = 0;
    bool deleted = false;
};

// Starts from all spaces, so any field left unset stays blank; numbers are written as decimal text
// flush right in their field, so day 19723 fills bytes 2 to 6 and day 1 lands alone in byte 6.
std::vector<uint8_t> MakeRecord(const Values& v) {
    std::vector<uint8_t> record(kExpressionRecordLength, ' ');
    // '*' marks the record deleted, which is what the DELETED() cases depend on.
    record[0] = v.deleted ? '*' : ' ';
    // A nullopt value writes nothing and leaves the field as spaces.
    const auto numeric = [&](const Field& f, std::optional<int> value) {
        if (value) {
            const std::string text = std::to_string(*value);
            std::memcpy(record.data() + f.offset + f.width - text.size(), text.data(), text.size());
        }
    };
    numeric(kExpressionFields[0], v.actual);
    numeric(kExpressionFields[1], v.day);
    // Negative integers are stored as their two's-complement bit pattern, little-endian.
    StoreLe32(record.data() + kExpressionFields[2].offset, static_cast<uint32_t>(v.active));
    StoreLe32(record.data() + kExpressionFields[3].offset, static_cast<uint32_t>(v.flags));
    // Names longer than 10 bytes are cut; shorter ones keep the space padding.
    std::memcpy(record.data() + kExpressionFields[4].offset, v.name.data(), std::min<size_t>(v.name.size(), 10));
    // The double is stored as its raw 64-bit pattern, little-endian.
    StoreLe64(record.data() + kExpressionFields[5].offset, std::bit_cast<uint64_t>(v.amount));
    return record;
}

// A filter that is not logical is reported as a failure but still evaluated, so the loop goes on
// to the remaining cases.
bool IsMember(const std::string& filter, const Values& values) {
    const KeyExpression expression = KeyExpression::Parse(filter, kExpressionFields);
    EXPECT_TRUE(expression.IsLogical()) << filter;
    return expression.EvaluateCondition(MakeRecord(values).data(), 7);
}

TEST(ExpressionTest, FilterMembership) {
    // Each case pairs a filter with one record's values and says whether that record must satisfy
    // it; Values fields left unset stay blank or zero.
    struct Case {
        const char* filter;
        Values values;
        bool member;
    };
    // The BITVAL rows read the stored two's-complement bits: 6 is binary 110, so bit 0 is clear;
    // -1 has every bit set; -2 clears only bit 0 and keeps bit 31 set.
    const Case cases[] = {
        // The filters the tables declare, alone and joined to the not-deleted part.
        {"Actual = 1", {.actual = 1}, true},
        {"Actual = 1", {.actual = 0}, false},
        {"Actual = 1", {.actual = 2}, false},
        {"Actual = 1", {}, false},  // blank reads as 0
        {"Actual = 1 .AND. .NOT. DELETED()", {.actual = 1}, true},
        {"Actual = 1 .AND. .NOT. DELETED()", {.actual = 1, .deleted = true}, false},
        {"Day <> 0", {.day = 0}, false},
        {"Day <> 0", {}, false},
        {"Day <> 0", {.day = 19723}, true},
        {"Day <> 0 .AND. .NOT. DELETED()", {.day = 5, .deleted = true}, false},
        {"active = 1", {.active = 1}, true},
        {"active = 1", {.active = 0}, false},
        {"active = 1", {.active = -1}, false},
        {"active = 1 .AND. .NOT. DELETED()", {.active = 1}, true},
        {"BITVAL(Flags, 0) = 0", {.flags = 0}, true},
        {"BITVAL(Flags, 0) = 0", {.flags = 1}, false},
        {"BITVAL(Flags, 0) = 0", {.flags = 6}, true},
        {"BITVAL(Flags, 0) = 0", {.flags = 7}, false},
        {"BITVAL(Flags, 0) = 0", {.flags = -1}, false},
        {"BITVAL(Flags, 0) = 0", {.flags = -2}, true},
        {"BITVAL(Flags, 0) = 0 .AND. .NOT. DELETED()", {.flags = 2, .deleted = true}, false},
        {"BITVAL(Flags, 31) = 1", {.flags = -2}, true},
        {"BITVAL(Flags,2)=1", {.flags = 4}, true},
        {"BITVAL(Day, 1) = 1", {.day = 2}, true},
        // Every comparison at its boundary.
        {"Day < 10", {.day = 9}, true},
        {"Day < 10", {.day = 10}, false},
        {"Day <= 10", {.day = 10}, true},
        {"Day <= 10", {.day = 11}, false},
        {"Day > 10", {.day = 10}, false},
        {"Day > 10", {.day = 11}, true},
        {"Day >= 10", {.day = 10}, true},
        {"Day >= 10", {.day = 9}, false},
        {"Day == 10", {.day = 10}, true},
        {"Day # 10", {.day = 10}, false},
        {"Day != 10", {.day = 11}, true},
        {"10 > Day", {.day = 9}, true},
        {"Day - 1 = 4", {.day = 5}, true},
        {"Day + Active = 7", {.day = 5, .active = 2}, true},
        {"Active = -1", {.active = -1}, true},
        {"Amount < 0", {.amount = -0.5}, true},
        {"Amount >= 1.5", {.amount = 1.5}, true},
        {"Amount >= 1.5", {.amount = 1.25}, false},
        // Texts compare blank-padded.
        {"Name = 'abc'", {.name = "abc"}, true},
        {"Name = \"abc\"", {.name = "abcd"}, false},
        {"Name > 'abb'", {.name = "abc"}, true},
        {"SUBSTR(Name,1,2) = 'ab'", {.name = "abz"}, true},
        {"UPPER(Name) = 'ABC'", {.name = "aBc"}, true},
        // Precedence: comparisons bind tighter than .NOT., .NOT. than .AND., .AND. than .OR.
        {".NOT. Actual = 1", {.actual = 1}, false},
        {"!DELETED()", {.deleted = true}, false},
        {"Actual = 1 .OR. Day <> 0 .AND. Active = 1", {.actual = 1}, true},
        {"Actual = 1 .OR. Day <> 0 .AND. Active = 1", {.day = 3}, false},
        {"(Actual = 1 .OR. Day <> 0) .AND. Active = 1", {.actual = 1}, false},
        {"actual = 1 .and. .not. deleted()", {.actual = 1}, true},
        {".T.", {}, true},
        {".NOT. .F.", {}, true},
    };
    // The filter text is attached to each failure so that a broken row can be found.
    for (const Case& c : cases) {
        EXPECT_EQ(IsMember(c.filter, c.values), c.member) << c.filter;
    }
}

TEST(ExpressionTest, UnsupportedExpressionsFailNamingThemselves) {
    struct Case {
        const char* expression;
        const char* reason;
    };
    // Each text must throw EngineError with code BadExpression, and the message must quote the
    // expression and contain the reason fragment.
    const Case cases[] = {
        {"Actual = 'x'", "two numbers or two texts"},
        {"DELETED() = .T.", "two numbers or two texts"},
        {"Name + Day", "a text and a number cannot be joined"},
        {"STR(Day,5,0)+Active", "a text and a number cannot be joined"},
        {"Name - 'x'", "needs two numbers"},
        {"BITVAL(Name, 0) = 0", "BITVAL() needs a numeric argument"},
        {"BITVAL(Flags, 32) = 0", "0 to 31"},
        {"BITVAL(Flags) = 0", "\",\" expected"},
        {"Actual = 1 = 1", "cannot be chained"},
        {"IIF(Actual = 1, 1, 0)", "unknown function IIF()"},
        {"DTOS(Day)", "unknown function DTOS()"},
        {"Nope = 1", "unknown field NOPE"},
        {"Actual = 1 .AND. Day", "a condition is expected"},
        {"Actual => 1", "unexpected"},
        {"Actual $ 'x'", "unexpected"},
        {"Name + (Day = 1)", "a condition cannot be part of a key"},
        {"ASCEND(DELETED())", "of a condition is not supported"},
        {"Day = ", "unexpected end"},
        {"Name = 'abc", "unterminated text"},
    };
    // Checked apart from the cases because only the nesting message is asserted here, not the
    // error code or the quoted text.
    const std::string deep = std::string(300, '(') + "Day" + std::string(300, ')');
    try {
        KeyExpression::Parse(deep, kExpressionFields);
        // Reached only when Parse returns instead of throwing.
        ADD_FAILURE() << "a 300-deep expression was accepted";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << e.what();
    }
    for (const Case& c : cases) {
        try {
            KeyExpression::Parse(c.expression, kExpressionFields);
            ADD_FAILURE() << c.expression << " was accepted";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.Error(), ErrorCode::BadExpression) << c.expression;
            const std::string message = e.what();
            // The expression must appear between double quotes, so a message that names only a
            // fragment of it does not pass.
            EXPECT_NE(message.find(std::string("\"") + c.expression + "\""), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

// Keys must sort as an xBase tool sorts the values: numbers by value under
// ASCEND(), DESCEND() the other way round, STR() as right-aligned text.
TEST(ExpressionTest, KeysSortAsTheirValues) {
    struct Case {
        const char* key;
        std::vector<Values> ascending;  // the records in the order their keys must take
    };
    // The values are picked to expose bad encodings: integers beyond 16 bits and of both signs,
    // and doubles that include a large negative, -0.0 and fractions. In the composite keys the
    // later part decides only when the earlier parts tie.
    const Case cases[] = {
        {"ASCEND(Active)", {{.active = -70000}, {.active = -1}, {.active = 0}, {.active = 3}, {.active = 70000}}},
        {"DESCEND(Active)", {{.active = 70000}, {.active = 3}, {.active = 0}, {.active = -1}, {.active = -70000}}},
        {"STR(Active,10,0)", {{.active = 0}, {.active = 9}, {.active = 10}, {.active = 123456}}},
        {"STR(Day,5,0)", {{}, {.day = 1}, {.day = 20}, {.day = 19723}}},
        {"ASCEND(Amount)", {{.amount = -1e9}, {.amount = -1.5}, {.amount = -0.0}, {.amount = 0.25}, {.amount = 2}}},
        {"STR(Active,10,0)+DESCEND(Flags)",
         {{.active = 1, .flags = 9}, {.active = 1, .flags = 2}, {.active = 1, .flags = -4}, {.active = 2, .flags = 99}}},
        {"SUBSTR(Name,3,5)+DESCEND(Active)",
         {{.active = 5, .name = "xxAB"}, {.active = 4, .name = "yyAB"}, {.active = 9, .name = "zzB"}}},
        {"STR(Active,10,0)+ASCEND(Flags)+ASCEND(Amount)",
         {{.active = 1, .flags = -1, .amount = 3}, {.active = 1, .flags = 0, .amount = -3}, {.active = 1, .flags = 0, .amount = 1}}},
        {"ASCEND(Active)+ASCEND(Flags)", {{.active = -1, .flags = 5}, {.active = 0, .flags = -5}, {.active = 0, .flags = 5}}},
        {"ASCEND(Active)+ASCEND(RECNO())", {{.active = -1}, {.active = 0}}},
        {"Active + 1", {{.active = -3}, {.active = 0}, {.active = 2}}},
    };
    // Each expression is parsed once and then evaluated on every record of its case.
    for (const Case& c : cases) {
        const KeyExpression expression = KeyExpression::Parse(c.key, kExpressionFields);
        std::vector<std::string> keys;
        for (const Values& values : c.ascending) {
            std::string key;
            expression.EvaluateKey(MakeRecord(values).data(), 1, key);
            keys.push_back(key);
        }
        // The comparison is strictly less than, so adjacent records whose keys come out equal
        // fail, just as keys out of order do.
        for (size_t i = 1; i < keys.size(); ++i) {
            EXPECT_LT(keys[i - 1], keys[i]) << c.key << " at " << i;
        }
    }
}

TEST(ExpressionTest, NumbersInConditionsAndKeysKeepTheirKinds) {
    struct Case {
        const char* expression;
        bool logical;
        bool character;
    };
    // The first case's character value is never read because that expression is logical; BITVAL on
    // its own yields a number, so it is neither logical nor character.
    const Case cases[] = {
        {"BITVAL(Flags, 0) = 0", true, true}, {"ASCEND(Active)", false, false}, {"Active + 1", false, false},
        {"STR(Active,10,0)+ASCEND(Flags)", false, true}, {"Name", false, true}, {"BITVAL(Flags, 3)", false, false},
    };
    for (const Case& c : cases) {
        const KeyExpression expression = KeyExpression::Parse(c.expression, kExpressionFields);
        EXPECT_EQ(expression.IsLogical(), c.logical) << c.expression;
        // IsCharacter is asserted only for expressions that are not logical.
        if (!c.logical) {
            EXPECT_EQ(expression.IsCharacter(), c.character) << c.expression;
        }
    }
}

}  // namespace
}  // namespace xbase
