// The scan of a reply's XML as it arrives: what it finds must not depend on
// where the pieces split the reply (the runtime hands over whatever one read
// brought), and text that only looks like markup (in comments, sections,
// instructions and attribute values) must not count.
#include <gtest/gtest.h>

#include <string>

#include "service/soap/SoapReplyMarkupScan.h"

namespace {

// Builds count attributes named stem plus index, each with the value 'x'. For example, ("a", 3)
// gives " a0='x' a1='x' a2='x'"; a stem of "xmlns:a" makes each one a namespace declaration.
std::string ScanAttributes(const std::string& stem, int count) {
    std::string attributes;
    for (int i = 0; i < count; ++i) attributes += " " + stem + std::to_string(i) + "='x'";
    return attributes;
}

TEST(ReplyMarkupScanTest, FindsTheSameWhereverThePiecesSplit) {
    struct Case {
        const char* name;
        std::string xml;
        std::string finding;  // the start of what is found; empty: nothing
    };
    // Bounds exercised: 256 attributes per element, 256 declarations in scope and 65536 bytes per
    // value. In the split-name case, e holds 200 "xmlns:a" declarations and the default "xmlns",
    // but "xmlnsb" is no declaration. That makes 201, plus f's 56, for 257 in scope at f.
    const Case cases[] = {
        {"markup-like text in comments, sections, instructions and values",
         "<?xml version='1.0'?><!-- <!DOCTYPE e> --><e:Envelope a=\"<!x>\" b='/>'><?p <!y?><e:Body>"
         "<![CDATA[<!ENTITY z> <e:Body>]]><m c = 'd' f=g/></e:Body></e:Envelope>",
         ""},
        {"a document type declaration", "<?xml version='1.0'?><!DOCTYPE e><e/>",
         "it holds a document type or other markup declaration"},
        {"a declaration after a comment", "<e><!-- x --><!ENTITY v 'w'></e>",
         "it holds a document type or other markup declaration"},
        {"a second Body", "<e:Envelope><e:Header/><e:Body/><e:Body><m/></e:Body></e:Envelope>",
         "its envelope holds more than one Body ('e:Body' follows the first)"},
        {"Body elements deeper down", "<e:Envelope><e:Body><m><Body/><Body/></m></e:Body></e:Envelope>", ""},
        {"attributes beyond the bound", "<e" + ScanAttributes("a", 257) + "/>",
         "element 'e' holds more than 256 attributes"},
        {"attributes at the bound, names again on the next",
         "<e" + ScanAttributes("a", 256) + "><f" + ScanAttributes("a", 256) + "/></e>", ""},
        {"declarations of a closed element out of scope",
         "<e" + ScanAttributes("xmlns:a", 200) + "/><f" + ScanAttributes("xmlns:b", 200) + "></f><g" +
             ScanAttributes("xmlns:c", 56) + "/>",
         ""},
        {"declarations of open elements in scope",
         "<e" + ScanAttributes("xmlns:a", 200) + "><f" + ScanAttributes("xmlns:b", 57) + ">",
         "more than 256 namespace declarations are in scope at element 'f'"},
        {"an attribute value at the bound", "<e a='" + std::string(65536, 'v') + "' b='>'/>", ""},
        {"attribute values each at the bound, and a long text",
         "<e a='" + std::string(65536, 'v') + "' b=\"" + std::string(65536, 'w') + "\">" +
             std::string(70000, 't') + "</e>",
         ""},
        {"an attribute value beyond the bound", "<e a='" + std::string(65537, 'v') + "'/>",
         "element 'e' holds attribute 'a' with a value of more than 65536 bytes"},
        {"a namespace name beyond the bound",
         "<e:Envelope><f xmlns:n=\"urn:" + std::string(65533, 'v') + "\">",
         "element 'f' holds attribute 'xmlns:n' with a value of more than 65536 bytes"},
        {"an unquoted value beyond the bound",
         "<e " + std::string(70, 'a') + "=" + std::string(65537, 'v') + ">",
         "element 'e' holds attribute '" + std::string(64, 'a') +
             "...' with a value of more than 65536 bytes"},
        {"a declaration's name split anywhere",
         "<e" + ScanAttributes("xmlns:a", 200) + " xmlnsb='c' xmlns='d'><f" + ScanAttributes("xmlns:b", 56) +
             ">",
         "more than 256 namespace declarations are in scope at element 'f'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyMarkupScan whole;
        // The reference result: the whole reply fed in one call.
        const std::string found = whole.Feed(c.xml.data(), c.xml.size());
        // rfind(finding, 0) == 0 checks that found starts with the finding. An empty finding
        // matches any text, so the next line requires found to be empty exactly when nothing is
        // expected.
        EXPECT_EQ(found.rfind(c.finding, 0), 0u) << found;
        EXPECT_EQ(found.empty(), c.finding.empty()) << found;
        // The step grows with the offset, at 1 + split / 64. Short replies are split at every
        // byte; after 64 the next split is 66, and after 6400 it is 6501, which keeps the
        // 65536-byte cases quick.
        for (size_t split = 1; split < c.xml.size(); split += 1 + split / 64) {
            ReplyMarkupScan pieces;
            // The first Feed's return is not checked. The second must return the whole-scan
            // result, so a finding made within the first piece must still be returned after the
            // second.
            pieces.Feed(c.xml.data(), split);
            EXPECT_EQ(pieces.Feed(c.xml.data() + split, c.xml.size() - split), found) << "split at " << split;
        }
        ReplyMarkupScan bytes;
        for (const char byte : c.xml) bytes.Feed(&byte, 1);
        // One byte per Feed, then a Feed of zero bytes with no data. That empty Feed must still
        // return the finding made so far.
        EXPECT_EQ(bytes.Feed(nullptr, 0), found);
    }
}

}  // namespace
