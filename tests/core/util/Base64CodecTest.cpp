#include "core/util/Base64Codec.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <random>

#include "base/Exception.h"

TEST(Base64CodecTest, Rfc4648Vectors) {
    struct Case {
        std::string bytes, text;
    };
    const Case cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"Man", "TWFu"},
        {"Ma", "TWE="},     {"M", "TQ=="},         {std::string("\xFB\xFF", 2), "+/8="},
    };
    const BaseNCodec& codec = GetBase64Codec();
    for (const Case& c : cases) {
        EXPECT_EQ(codec.Encode(c.bytes), c.text);
        EXPECT_EQ(codec.Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64CodecTest, Validity) {
    const BaseNCodec& codec = GetBase64Codec();
    for (const char* text : {"", "TWFu", "TQ==", "TWE=", "TWFuTQ=="}) EXPECT_TRUE(codec.IsValid(text)) << text;
    for (const char* text : {"TQ=", "TQ=A", "T W F u", "TW-u", "TW_u", "T===", "====", "TQ==TWFu", "=TWF",
                             "TWFu\n"}) {
        EXPECT_FALSE(codec.IsValid(text)) << text;
    }
}

// The linear check must accept exactly what the documented pattern accepts.
TEST(Base64CodecTest, ValidityAgreesWithPattern) {
    const auto& codec = static_cast<const Base64Codec&>(GetBase64Codec());
    EXPECT_EQ(codec.ValidationPattern(),
              "^(?:[A-Za-z0-9\\+\\/]{4})*(?:[A-Za-z0-9\\+\\/]{2}==|[A-Za-z0-9\\+\\/]{3}=)?$");
    const boost::regex pattern(codec.ValidationPattern());
    const std::string symbols = "AZaz09+/=-_ \n";
    std::mt19937 engine(7);
    for (int round = 0; round < 20000; ++round) {
        std::string text(engine() % 10, 'A');
        for (char& c : text) c = symbols[engine() % symbols.size()];
        EXPECT_EQ(codec.IsValid(text), boost::regex_match(text, pattern)) << '[' << text << ']';
    }
}

TEST(Base64CodecTest, RoundTripOfAllLengths) {
    const BaseNCodec& codec = GetBase64Codec();
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        const std::string text = codec.Encode(bytes);
        EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
        EXPECT_EQ(codec.Decode(text), bytes);
        bytes.push_back(static_cast<char>(i * 37));
    }
}

TEST(Base64CodecTest, InvalidTextIsRejectedOrPassedThrough) {
    const BaseNCodec& codec = GetBase64Codec();
    std::string out = "untouched";
    EXPECT_FALSE(codec.TryDecode("TQ=", out));
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(DecodeBase64IfValid("not base64!"), "not base64!");
    EXPECT_EQ(DecodeBase64IfValid("TWFu"), "Man");
    try {
        codec.Decode("TQ=");
        FAIL();
    } catch (const SpecificException<105>& e) {
        EXPECT_STREQ(e.what(), "Cannot decode \"TQ=\" as Base64");
    }
}
