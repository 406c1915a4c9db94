#include "core/logging/XmlTagReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every token as "kind:text", with "/" after a self-closing tag.
std::vector<std::string> Tokens(const std::string& xml) {
    XmlTagReader reader(xml.c_str());
    std::vector<std::string> tokens;
    while (reader.Next()) {
        const char* kind = reader.GetKind() == XmlTagReader::StartTag ? "S"
                           : reader.GetKind() == XmlTagReader::EndTag ? "E"
                                                                        : "T";
        tokens.push_back(std::string(kind) + ":" + reader.Text() + (reader.IsSelfClosing() ? "/" : ""));
    }
    return tokens;
}

}  // namespace

TEST(XmlTagReaderTest, WebDavReply) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<D:multistatus xmlns:D=\"DAV:\"><D:response>\n"
        "  <D:href>/a b/</D:href>\n"
        "  <D:resourcetype><D:collection/></D:resourcetype>\n"
        "  <D:getcontentlength> 12 </D:getcontentlength>\n"
        "</D:response></D:multistatus>";
    XmlTagReader reader(xml.c_str());
    ASSERT_TRUE(reader.Next());
    EXPECT_TRUE(reader.IsStartTag("multistatus"));
    EXPECT_EQ(reader.Text(), "D:multistatus");
    ASSERT_TRUE(reader.Next());
    EXPECT_TRUE(reader.IsStartTag("response"));
    EXPECT_FALSE(reader.IsStartTag("Response"));

    EXPECT_EQ(Tokens(xml), (std::vector<std::string>{
                               "S:D:multistatus", "S:D:response", "S:D:href", "T:/a b/", "E:D:href",
                               "S:D:resourcetype", "S:D:collection/", "E:D:resourcetype",
                               "S:D:getcontentlength", "T: 12 ", "E:D:getcontentlength", "E:D:response",
                               "E:D:multistatus"}));
}

TEST(XmlTagReaderTest, SelfClosingTagsKeepTheirNames) {
    struct Case {
        std::string xml;
        std::string localName;
        bool selfClosing;
    };
    const Case cases[] = {
        {"<a/>", "a", true},
        {"<a />", "a", true},
        {"<D:resourcetype/>", "resourcetype", true},
        {"<a x=\"1\"/>", "a", true},
        {"<a>", "a", false},
        {"<a/b>", "a/b", false},
    };
    for (const Case& c : cases) {
        XmlTagReader reader(c.xml.c_str());
        ASSERT_TRUE(reader.Next()) << c.xml;
        EXPECT_TRUE(reader.IsStartTag(c.localName)) << c.xml << " -> " << reader.Text();
        EXPECT_EQ(reader.IsSelfClosing(), c.selfClosing) << c.xml;
    }
}

TEST(XmlTagReaderTest, MalformedAndTrailingInputEndsCleanly) {
    struct Case {
        std::string xml;
        std::vector<std::string> tokens;
        bool malformed;
    };
    const Case cases[] = {
        {"", {}, false},
        {"   \n ", {}, false},
        {"text without tags", {}, false},
        {"<a>trailing", {"S:a"}, false},
        {"<a", {}, true},
        {"<a><b attr='x", {"S:a"}, true},
        {"<?xml never closed", {}, true},
        {"</", {}, true},
        {"<", {}, true},
        {"<!-- comment --><a>", {"S:!--", "S:a"}, false},
        {"<>", {"S:"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.xml), c.tokens) << c.xml;
        XmlTagReader reader(c.xml.c_str());
        while (reader.Next()) {
        }
        EXPECT_EQ(reader.IsMalformed(), c.malformed) << c.xml;
    }
}

TEST(XmlTagReaderTest, ABufferWithoutTerminatorIsNotOverrun) {
    const char buffer[] = {'<', 'a', '>', 'x', 'y'};
    XmlTagReader reader(buffer, sizeof(buffer));
    ASSERT_TRUE(reader.Next());
    EXPECT_TRUE(reader.IsStartTag("a"));
    EXPECT_FALSE(reader.Next());
    const char cut[] = {'<', 'a', 'b'};
    XmlTagReader cutReader(cut, sizeof(cut));
    EXPECT_FALSE(cutReader.Next());
    EXPECT_TRUE(cutReader.IsMalformed());
}
