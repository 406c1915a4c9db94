/*
 * Tests StatisticsValues, a growable array of Variant cells indexed by statistics field. It also
 * covers the helpers built on it: the per-plugin slot view, default filling,
 * AccountStatisticsHelper's repairs of account cells, list truncation, and the masked text forms.
 * An invalid field throws Exception with code 105 and a message, and ExceptionText turns such a
 * throw into text and code that table cases can compare. DefinedFields lists the valid fields
 * whose cells are defined, which is how the default-filling results are checked. LogCapture
 * records log level and text, used for the warnings and the token masking.
 */
#include "model/StatisticsValues.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "model/AccountInfo.h"
#include "model/StatisticsFields.h"
#include "tests/model/LogCapture.h"
#include "tests/support/AssertionRecorder.h"

namespace {

// Returns what() of a thrown Exception and stores its code when a pointer is given, or "<no
// exception>" if nothing is thrown. Other exception types propagate and fail the test.
std::string ExceptionText(const std::function<void()>& action, int32_t* code = nullptr) {
    try {
        action();
    } catch (const Exception& error) {
        if (code) *code = error.Code();
        return error.what();
    }
    return "<no exception>";
}

// Walks only up to Size() and skips invalid fields such as 407..450.
std::vector<int32_t> DefinedFields(const StatisticsValues& values) {
    std::vector<int32_t> fields;
    for (int32_t field = 0; field < static_cast<int32_t>(values.Size()); ++field) {
        if (IsValidStatisticsField(field) && values.Get(field).IsDefined()) fields.push_back(field);
    }
    return fields;
}

}  // namespace

// A new container starts with 14 cells. Get past the end does not grow it and returns one shared
// undefined Variant, the same address for 14 and for 900. At and Set grow the container to field +
// 1, so At(14) gives size 15 and Set(966) gives 967. Clear drops the size to 0.
TEST(StatisticsValuesTest, GrowsOnlyThroughAt) {
    StatisticsValues values;
    EXPECT_EQ(values.Size(), 14u);
    EXPECT_TRUE(values.Get(13).IsUndefined());
    const Variant& past = values.Get(14);
    EXPECT_TRUE(past.IsUndefined());
    EXPECT_EQ(&past, &values.Get(900));  // one shared undefined value
    EXPECT_EQ(values.Size(), 14u);
    values.At(14).SetInteger(7);
    EXPECT_EQ(values.Size(), 15u);
    values.Set(966, Variant("note"));
    EXPECT_EQ(values.Size(), 967u);
    EXPECT_EQ(values.Get(966).ToString(), "note");
    values.Clear();
    EXPECT_EQ(values.Size(), 0u);
    EXPECT_TRUE(values.Get(0).IsUndefined());
}

// For the invalid fields, which are negative values, 407..450 and 967 or above, each of At, Get
// and Set throws "Field is out of bounds" with code 105 and leaves the size at 14. Valid edge
// fields such as 0, 406, 451 and 966 do not throw.
TEST(StatisticsValuesTest, FieldBounds) {
    struct Case {
        int32_t field;
        bool valid;
    };
    const Case cases[] = {{-1, false},  {407, false}, {450, false}, {967, false},
                          {INT32_MAX, false}, {0, true}, {406, true}, {451, true}, {966, true}};
    for (const Case& c : cases) {
        StatisticsValues values;
        auto attempts = {
            std::function<void()>([&] { values.At(c.field); }),
            std::function<void()>([&] { values.Get(c.field); }),
            std::function<void()>([&] { values.Set(c.field, Variant(int64_t{1})); }),
        };
        for (const auto& attempt : attempts) {
            int32_t code = 0;
            const std::string text = ExceptionText(attempt, &code);
            if (c.valid) {
                EXPECT_EQ(text, "<no exception>") << c.field;
            } else {
                EXPECT_EQ(text, "Field is out of bounds") << c.field;
                EXPECT_EQ(code, 105);
                EXPECT_EQ(values.Size(), 14u);
            }
        }
    }
}

// Enumerate covers the half-open range [first, end) and skips undefined cells, so {5, 10} yields
// nothing and {4, 11} yields 10. A negative first is accepted: {-5, 4} yields 3.
TEST(StatisticsValuesTest, EnumeratorSkipsUndefinedCellsAndStopsAtRangeEnd) {
    StatisticsValues values;
    values.At(3).SetText("secret");
    values.At(10).SetInteger(5);
    struct Case {
        int32_t first;
        int32_t end;
        std::vector<int32_t> fields;
    };
    const Case cases[] = {{0, 967, {3, 10}}, {5, 10, {}}, {4, 11, {10}}, {-5, 4, {3}}};
    for (const Case& c : cases) {
        auto enumerator = values.Enumerate(c.first, c.end);
        std::vector<int32_t> seen;
        int32_t field = -1;
        Variant value;
        while (enumerator->Next(field, value)) {
            seen.push_back(field);
            EXPECT_EQ(value, values.Get(field));
        }
        EXPECT_EQ(seen, c.fields) << c.first << ".." << c.end;
    }
}

// The view maps a slot to a field by the plugin formula: source 1 slot 0 is 77, and source 20
// restore slot 21 is 956. A source outside 1..20 or a slot outside 0..21 throws "Plugin field
// {source,slot} is invalid". The backup slots of 16 and 17 pass that check but land on empty rows
// 407..450, so the container's bounds message appears instead. Both errors carry code 105.
TEST(StatisticsValuesTest, PluginViewAddressesBySlot) {
    StatisticsValues values;
    PluginStatisticsValues(&values, 1, false).At(0).SetInteger(5);
    PluginStatisticsValues(&values, 20, true).At(21).SetInteger(6);
    EXPECT_EQ(values.Get(77).ToInt64(), 5);
    EXPECT_EQ(values.Get(956).ToInt64(), 6);

    struct Case {
        int32_t source;
        int32_t slot;
        bool restore;
        const char* message;
    };
    const Case cases[] = {
        {0, 0, false, "Plugin field {0,0} is invalid"},
        {21, 3, true, "Plugin field {21,3} is invalid"},
        {1, 22, false, "Plugin field {1,22} is invalid"},
        {1, -1, false, "Plugin field {1,-1} is invalid"},
        {16, 0, false, "Field is out of bounds"},
        {17, 21, false, "Field is out of bounds"},
    };
    for (const Case& c : cases) {
        int32_t code = 0;
        EXPECT_EQ(ExceptionText([&] { PluginStatisticsValues(&values, c.source, c.restore).At(c.slot); },
                                &code),
                  c.message);
        EXPECT_EQ(code, 105);
    }
    // The restore fields of 16 and 17 exist.
    EXPECT_NO_THROW(PluginStatisticsValues(&values, 16, true).At(0));
}

// With no container, At first records "m_values != nullptr" and then throws.
TEST(StatisticsValuesTest, PluginViewWithoutContainerAssertsAndThrows) {
    testsupport::AssertionRecorder recorder;
    EXPECT_THROW(PluginStatisticsValues(nullptr, 1, false).At(0), Exception);
    EXPECT_EQ(recorder.Expressions(), std::vector<std::string>{"m_values != nullptr"});
}

// The 37 defaults grow a new container to 56 cells. The 16 text defaults are empty, and the
// integer defaults are 0 except SimpleStatus, which is 1. Applying the defaults a second time must
// leave the values equal.
TEST(StatisticsValuesTest, CommonDefaultsOnNewContainer) {
    ASSERT_EQ(CommonStatisticsDefaults().size(), 37u);
    StatisticsValues values;
    ApplyCommonStatisticsDefaults(values);
    EXPECT_EQ(values.Size(), 56u);
    int texts = 0;
    for (const CommonStatisticsDefault& row : CommonStatisticsDefaults()) {
        const Variant& cell = values.Get(row.Field);
        if (cell.GetKind() == Variant::Text) {
            ++texts;
            EXPECT_EQ(cell.ToString(), "");
        } else {
            EXPECT_EQ(cell.ToInt64(), row.Field == StatisticsField::SimpleStatus ? 1 : 0);
        }
    }
    EXPECT_EQ(texts, 16);
    EXPECT_EQ(DefinedFields(values).size(), 37u);
    const StatisticsValues once = values;
    ApplyCommonStatisticsDefaults(values);
    EXPECT_EQ(values, once);
}

// Defaults fill only undefined cells, so the text "12" stays and SimpleStatus keeps 0 instead of
// getting its default of 1.
TEST(StatisticsValuesTest, CommonDefaultsKeepDefinedCells) {
    StatisticsValues values;
    values.At(StatisticsField::UsedStorage).SetText("12");
    values.At(StatisticsField::SimpleStatus).SetInteger(0);
    ApplyCommonStatisticsDefaults(values);
    EXPECT_EQ(values.Get(StatisticsField::UsedStorage), Variant("12"));
    EXPECT_EQ(values.Get(StatisticsField::SimpleStatus), Variant(int64_t{0}));
}

// The 18 defaults fill 19 consecutive fields minus slot 13: 77..95 without 90 for source 1 backup,
// and 517..535 without 530 for restore. Slot 8 (field 85) gets an empty text. Each failure throws
// the same message as the slot view does for slot 0 and leaves no defined cell.
TEST(StatisticsValuesTest, PluginDefaults) {
    ASSERT_EQ(PluginStatisticsDefaults().size(), 18u);
    auto expectedFields = [](int32_t first, int32_t skipped) {
        std::vector<int32_t> fields;
        for (int32_t field = first; field <= first + 18; ++field) {
            if (field != skipped) fields.push_back(field);
        }
        return fields;
    };
    {
        StatisticsValues values;
        ApplyPluginStatisticsDefaults(values, 1, false);
        EXPECT_EQ(DefinedFields(values), expectedFields(77, 90));
        EXPECT_EQ(values.Get(85), Variant(""));  // the colour bar is a text
    }
    {
        StatisticsValues values;
        ApplyPluginStatisticsDefaults(values, 1, true);
        EXPECT_EQ(DefinedFields(values), expectedFields(517, 530));
    }
    struct Case {
        int32_t source;
        bool restore;
        const char* message;
    };
    const Case failures[] = {{16, false, "Field is out of bounds"},
                             {0, false, "Plugin field {0,0} is invalid"},
                             {21, true, "Plugin field {21,0} is invalid"}};
    for (const Case& c : failures) {
        StatisticsValues values;
        EXPECT_EQ(ExceptionText([&] { ApplyPluginStatisticsDefaults(values, c.source, c.restore); }),
                  c.message);
        EXPECT_TRUE(DefinedFields(values).empty());
    }
}

// Traced results are as follows. A 20-character id gives 0, and with a 21st character '3' gives 3,
// '7' gives -1 and 'x' gives 0. Ids of 19 or 22 characters give -1. An empty id leaves the cell
// undefined. In every case the container grows to at least 55 cells, and a value already set, here
// 4, is kept.
TEST(AccountStatisticsHelperTest, InstallationMode) {
    struct Case {
        std::string installationId;
        bool defined;
        int64_t mode;
    };
    const std::string twenty(20, 'a');
    const Case cases[] = {
        {twenty, true, 0},         {twenty + "3", true, 3}, {twenty + "7", true, -1},
        {twenty + "x", true, 0},   {std::string(19, 'a'), true, -1},
        {std::string(22, 'a'), true, -1}, {"", false, 0},
    };
    for (const Case& c : cases) {
        StatisticsValues values;
        AccountStatisticsHelper(values, "token", c.installationId);
        const Variant& mode = values.Get(StatisticsField::InstallationMode);
        EXPECT_EQ(mode.IsDefined(), c.defined) << c.installationId;
        if (c.defined) {
            EXPECT_EQ(mode.ToInt64(), c.mode) << c.installationId;
        }
        EXPECT_GE(values.Size(), 55u);
    }
    StatisticsValues given;
    given.At(StatisticsField::InstallationMode).SetInteger(4);
    AccountStatisticsHelper(given, "", twenty);
    EXPECT_EQ(given.Get(StatisticsField::InstallationMode).ToInt64(), 4);
}

// Each case sets one cell and runs the helper with an empty token and id. SimpleStatus 0, as an
// integer or the text "0", becomes 1, while 2 is kept. ProfileId 0 becomes undefined. Negative
// sizes, even the text "-1", become 0. Language codes: "3" gives de_DE, 5 gives fr_FR, "NO" gives
// no_NO, and unrecognised values like "klingon", "x" or "19" give "en". A locale name, empty text
// and undefined are kept. RestoreDashboardLanguage is repaired like DashboardLanguage.
TEST(AccountStatisticsHelperTest, RepairsOfSingleFields) {
    using namespace StatisticsField;
    struct Case {
        const char* what;
        int32_t field;
        Variant before;
        Variant after;
    };
    const Case cases[] = {
        {"seeding 0 -> 1", SimpleStatus, Variant(int64_t{0}), Variant(int64_t{1})},
        {"seeding text 0 -> 1", SimpleStatus, Variant("0"), Variant(int64_t{1})},
        {"seeding 2 kept", SimpleStatus, Variant(int64_t{2}), Variant(int64_t{2})},
        {"seeding undefined kept", SimpleStatus, Variant(), Variant()},
        {"profile 0 -> undefined", ProfileId, Variant(int64_t{0}), Variant()},
        {"profile 7 kept", ProfileId, Variant(int64_t{7}), Variant(int64_t{7})},
        {"used storage -5 -> 0", UsedStorage, Variant(int64_t{-5}), Variant(int64_t{0})},
        {"used storage undefined kept", UsedStorage, Variant(), Variant()},
        {"archived -1 -> 0", TotalArchivedSize, Variant("-1"), Variant(int64_t{0})},
        {"language 3", DashboardLanguage, Variant("3"), Variant("de_DE")},
        {"language integer 5", DashboardLanguage, Variant(int64_t{5}), Variant("fr_FR")},
        {"language name kept", RestoreDashboardLanguage, Variant("ru_RU"), Variant("ru_RU")},
        {"language part", DashboardLanguage, Variant("NO"), Variant("no_NO")},
        {"language unknown", DashboardLanguage, Variant("klingon"), Variant("en")},
        {"language letter", DashboardLanguage, Variant("x"), Variant("en")},
        {"language 19", DashboardLanguage, Variant("19"), Variant("en")},
        {"language empty", DashboardLanguage, Variant(""), Variant("")},
        {"language undefined", DashboardLanguage, Variant(), Variant()},
    };
    for (const Case& c : cases) {
        StatisticsValues values;
        values.At(c.field) = c.before;
        AccountStatisticsHelper(values, "", "");
        EXPECT_EQ(values.Get(c.field), c.after) << c.what;
    }
}

// Exactly one warning is logged, with the token replaced by "***", the installation id in brackets
// and the negative value at the end. The raw token must not appear anywhere in it.
TEST(AccountStatisticsHelperTest, NegativeSizeIsLoggedWithMaskedToken) {
    LogCapture log;
    StatisticsValues values;
    values.At(StatisticsField::UsedStorage).SetInteger(-5);
    AccountStatisticsHelper(values, "tok-3f9a", "inst");
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].first, LogLevel::Warning);
    EXPECT_EQ(log.Records()[0].second,
              "[AccountStatisticsHelper] [***] [inst] Negative used storage: -5");
    EXPECT_EQ(log.Records()[0].second.find("tok-3f9a"), std::string::npos);
}

// An undefined used-storage cell produces no warning.
TEST(AccountStatisticsHelperTest, NoWarningForUndefinedSize) {
    LogCapture log;
    StatisticsValues values;
    AccountStatisticsHelper(values, "t", "i");
    EXPECT_TRUE(log.Records().empty());
}

// A text that holds no number is kept and reported; the other repairs still happen.
TEST(AccountStatisticsHelperTest, NonNumericCellDoesNotStopTheRepair) {
    using namespace StatisticsField;
    const int32_t fields[] = {SimpleStatus, ProfileId, UsedStorage, TotalArchivedSize};
    // Each repaired field takes a turn holding "abc". That cell keeps its text, the other three
    // are repaired as usual, the language "2" still becomes ru_RU, and a log record names the
    // field's short code with the text it could not read.
    for (int32_t bad : fields) {
        LogCapture log;
        StatisticsValues values;
        values.At(SimpleStatus).SetInteger(0);
        values.At(ProfileId).SetInteger(0);
        values.At(UsedStorage).SetInteger(-1);
        values.At(TotalArchivedSize).SetInteger(-1);
        values.At(bad).SetText("abc");
        values.At(DashboardLanguage).SetText("2");
        EXPECT_NO_THROW(AccountStatisticsHelper(values, "t", "i")) << bad;
        EXPECT_EQ(values.Get(bad), Variant("abc")) << bad;
        if (bad != SimpleStatus) {
            EXPECT_EQ(values.Get(SimpleStatus).ToInt64(), 1) << bad;
        }
        if (bad != ProfileId) {
            EXPECT_TRUE(values.Get(ProfileId).IsUndefined()) << bad;
        }
        if (bad != UsedStorage) {
            EXPECT_EQ(values.Get(UsedStorage).ToInt64(), 0) << bad;
        }
        if (bad != TotalArchivedSize) {
            EXPECT_EQ(values.Get(TotalArchivedSize).ToInt64(), 0);
        }
        EXPECT_EQ(values.Get(DashboardLanguage), Variant("ru_RU"));
        bool reported = false;
        for (const auto& record : log.Records()) {
            reported |= record.second.find("holds no number: \"abc\"") != std::string::npos &&
                        record.second.find(StatisticsFieldShortName(bad)) != std::string::npos;
        }
        EXPECT_TRUE(reported) << bad;
    }
}

// IP lists keep up to 8320 bytes and MAC lists up to 2304 bytes, and a 4096-byte email list is
// kept whole. A longer value is cut back to just after the last separator within the limit, or at
// the limit itself if no separator lies inside it. A blank separates emails but not IP addresses:
// 8000 + 1 + 319 = 8320. The cut never splits a UTF-8 character. An undefined cell stays
// undefined.
TEST(TruncateListValueTest, LimitsAndSeparators) {
    struct Case {
        const char* what;
        std::string text;
        ListValueLimit limit;
        std::string expected;
    };
    const std::string ip8320(8320, '1');
    const std::string mac2304(2304, 'a');
    const std::string email = std::string(4090, 'e') + ";x@y.z";
    const Case cases[] = {
        {"exact limit kept", ip8320, IpAddressListLimit, ip8320},
        {"cut without separator", ip8320 + "2", IpAddressListLimit, ip8320},
        {"cut after last separator", std::string(8000, '1') + "," + std::string(100, '2') + ";" +
                                         std::string(500, '3'),
         IpAddressListLimit, std::string(8000, '1') + "," + std::string(100, '2') + ";"},
        {"separator past the limit ignored", ip8320 + ",1", IpAddressListLimit, ip8320},
        {"blank separates emails", std::string(4000, 'e') + " " + std::string(200, 'f'),
         EmailListLimit, std::string(4000, 'e') + " "},
        {"blank is no ip separator", std::string(8000, '1') + " " + std::string(400, '2'),
         IpAddressListLimit, std::string(8000, '1') + " " + std::string(319, '2')},
        {"email exact", email, EmailListLimit, email},
        {"mac", mac2304 + "b", MacAddressListLimit, mac2304},
        // Never half a character: "é" is two bytes across the limit.
        {"utf-8 boundary", std::string(2303, 'a') + "\xc3\xa9", MacAddressListLimit,
         std::string(2303, 'a')},
    };
    for (const Case& c : cases) {
        Variant cell(c.text);
        TruncateListValue(cell, c.limit);
        EXPECT_EQ(cell.ToString(), c.expected) << c.what;
    }
    Variant undefined;
    TruncateListValue(undefined, EmailListLimit);
    EXPECT_TRUE(undefined.IsUndefined());
}

// The text lists the defined cells as code=value in the order shown, with texts quoted and
// integers bare, and the Password cell (code QW) prints as ***. IsSecretStatisticsShortName is
// case-sensitive, so "qw" is not treated as secret.
TEST(StatisticsValuesTextTest, PasswordIsMasked) {
    StatisticsValues values;
    values.At(StatisticsField::AccountId).SetInteger(12);
    values.At(StatisticsField::Password).SetText("hunter2");
    values.At(StatisticsField::AccountName).SetText("dev");
    const std::string text = StatisticsValuesToText(values);
    EXPECT_EQ(text, "StatisticsValues{AU=12, AN=\"dev\", QW=***}");
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_TRUE(IsSecretStatisticsShortName("QW"));
    EXPECT_FALSE(IsSecretStatisticsShortName("AN"));
    EXPECT_FALSE(IsSecretStatisticsShortName("qw"));
}

// Streaming an AccountStatisticsInfo masks the QW setting too, while still printing other settings
// such as AN.
TEST(StatisticsValuesTextTest, PasswordInShortCodeMapIsMasked) {
    AccountStatisticsInfo statistics;
    statistics.Settings = {{"AN", "dev"}, {"QW", "hunter2"}};
    std::ostringstream text;
    text << statistics;
    EXPECT_EQ(text.str().find("hunter2"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("***"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("dev"), std::string::npos) << text.str();
}
