/*
 * Checks that IsPrintableText and PrintableText agree on each sample. Valid UTF-8 text passes
 * through unchanged. Control characters, reordering marks and malformed UTF-8 are each replaced by
 * "?". WithoutControlBytes is a narrower filter with its own rules and is checked separately.
 */
#include "base/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PrintableCase {
    std::string text;
    bool printable;
    std::string shown;
};

TEST(PrintableTextTest, ControlsInvalidUtf8AndReorderingMarksAreShownAsQuestionMarks) {
    const PrintableCase cases[] = {
        {"plain.qfs", true, "plain.qfs"},
        {"", true, ""},
        {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", true, "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        {"a\x1b[2Jb", false, "a?[2Jb"},
        {"a\nb\rc\td", false, "a?b?c?d"},
        {"a\x01" "b\x7f", false, "a?b?"},
        // C1 controls (U+009B is a terminal's CSI).
        {"a\xc2\x9b" "b", false, "a?b"},
        {"txt.\xe2\x80\xae" "exe", false, "txt.?exe"},
        {"\xe2\x81\xa6x\xe2\x81\xa9", false, "?x?"},
        // A lone continuation byte, a cut sequence, an overlong "/", a surrogate, beyond U+10FFFF.
        {"a\x80" "b", false, "a?b"},
        {"a\xe6\x97", false, "a??"},
        {"\xc0\xaf", false, "??"},
        {"\xed\xa0\x80", false, "???"},
        {"\xf4\x90\x80\x80", false, "????"},
        {"latin \xe9t\xe9", false, "latin ?t?"},
    };
    for (const PrintableCase& c : cases) {
        // The shown form is used as the failure message, so the offending input appears in
        // printable form.
        EXPECT_EQ(IsPrintableText(c.text), c.printable) << c.shown;
        EXPECT_EQ(PrintableText(c.text), c.shown);
    }
}

TEST(PrintableTextTest, OneLineKeepsTabsAndOtherEncodings) {
    // Unlike PrintableText, this maps CR and LF each to a space and other control bytes to "?". It
    // keeps tabs, and leaves the lone high byte and the two-byte sequence untouched.
    EXPECT_EQ(WithoutControlBytes("a\r\nb\x1b\x01\x7f\tc\xe9\xc2\x9b"), "a  b???\tc\xe9\xc2\x9b");
}

}  // namespace
