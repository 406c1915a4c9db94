#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <json/json.h>

#include "core/config/ProductVersion.h"
#include "core/logging/HttpHeaderValues.h"
#include "core/logging/SmallUtilities.h"
#include "core/logging/TextListJson.h"
#include "tests/support/AssertionRecorder.h"

namespace fs = std::filesystem;

TEST(HttpHeaderValuesTest, BasicAuthorization) {
    EXPECT_EQ(MakeBasicAuthorization("user", "pass"), "Basic dXNlcjpwYXNz");
    EXPECT_EQ(MakeBasicAuthorization("", ""), "Basic Og==");
}

TEST(HttpHeaderValuesTest, ApplicationNamesAndInfo) {
    testsupport::AssertionRecorder recorder;
    EXPECT_EQ(GetApplicationName(static_cast<int32_t>(ApplicationKind::Quindle)), "Quindle");
    for (int32_t kind = 1; kind <= 8; ++kind) {
        const std::string name = GetApplicationName(kind);
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0])));
        EXPECT_EQ(name.find_first_of(" /"), std::string::npos);
    }
    EXPECT_TRUE(recorder.Expressions().empty());
    EXPECT_EQ(GetApplicationName(0), "Undefined");
    EXPECT_EQ(GetApplicationName(9), "Undefined");
    EXPECT_EQ(recorder.Expressions(), (std::vector<std::string>{"!\"Undefined application name\"",
                                                                "!\"Undefined application name\""}));
    const std::string info = MakeApplicationInfo(2);
    EXPECT_EQ(info, "Quindle/" + GetProductVersion(false));
    EXPECT_EQ(info.find('('), std::string::npos);
}

TEST(TextListJsonTest, Serialize) {
    EXPECT_EQ(SerializeTextListToJson({}), "{\"certificates\":[]}\n");
    EXPECT_EQ(SerializeTextListToJson({"a", "b"}), "{\"certificates\":[\"a\",\"b\"]}\n");
}

TEST(TextListJsonTest, RoundTripOfAwkwardTexts) {
    const std::vector<std::string> texts = {"-----BEGIN CERTIFICATE-----\r\nMIIB\r\n-----END CERTIFICATE-----\r\n",
                                            "quote \" and backslash \\", "", "tab\tand \xC3\xA9"};
    const std::string json = SerializeTextListToJson(texts);
    EXPECT_EQ(json.find('\n'), json.size() - 1);
    EXPECT_EQ(ParseTextListFromJson(json), texts);
}

TEST(TextListJsonTest, ParseLenientInputs) {
    using List = std::vector<std::string>;
    EXPECT_EQ(ParseTextListFromJson(""), List{});
    EXPECT_EQ(ParseTextListFromJson("this is not json"), List{});
    EXPECT_EQ(ParseTextListFromJson("{}"), List{});
    EXPECT_EQ(ParseTextListFromJson("{\"other\":[\"x\"]}"), List{});
    EXPECT_EQ(ParseTextListFromJson("{\"certificates\":[\"x\",\"y\"]} trailing"), (List{"x", "y"}));
    // Wrong shapes raise what the JSON library raises.
    EXPECT_THROW(ParseTextListFromJson("[1,2]"), Json::LogicError);
    EXPECT_THROW(ParseTextListFromJson("{\"certificates\":[[1]]}"), Json::LogicError);
}

TEST(SmallUtilitiesTest, ReadWholeFileIsBinary) {
    const std::string path = (fs::temp_directory_path() / ("whole-file-" + std::to_string(getpid()))).string();
    const std::string content("line\r\nnext\0end", 14);
    std::ofstream(path, std::ios::binary) << content;
    EXPECT_EQ(ReadWholeFile(path), content);
    fs::remove(path);
    EXPECT_EQ(ReadWholeFile(path), "");
}

TEST(SmallUtilitiesTest, TryGetMapValue) {
    const std::map<std::string, std::string> map = {{"a", "1"}};
    std::string value = "untouched";
    EXPECT_FALSE(TryGetMapValue(map, std::string("b"), value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(TryGetMapValue(map, std::string("a"), value));
    EXPECT_EQ(value, "1");
}

TEST(SmallUtilitiesTest, ConstructLoggedException) {
    const Exception e = ConstructLoggedException("Inconsistent state", 102);
    EXPECT_STREQ(e.what(), "Inconsistent state");
    EXPECT_EQ(e.Code(), 102);
}
