#include "core/util/FileStreams.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <filesystem>

#include "core/util/RegularExpressions.h"
#include "tests/core/util/FileTestSupport.h"

TEST(FileStreamsTest, NonAsciiNamesAndSharedOpens) {
    testsupport::TempFolder folder;
    const std::string path = folder / "Größe-日本.txt";
    std::ofstream writer;
    OpenOutputFileStream(writer, path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(writer.good());
    writer << "first" << std::flush;

    std::ifstream reader;
    OpenInputFileStream(reader, std::filesystem::path(path), std::ios::binary);
    ASSERT_TRUE(reader.good());
    std::string text;
    reader >> text;
    EXPECT_EQ(text, "first");

    std::fstream both;
    OpenFileStream(both, path, std::ios::in | std::ios::out | std::ios::binary);
    EXPECT_TRUE(both.good());
}

TEST(FileStreamsTest, AMissingFileFailsTheStreamAndCreatesNothing) {
    testsupport::TempFolder folder;
    std::ifstream reader;
    OpenInputFileStream(reader, folder / "missing", std::ios::binary);
    EXPECT_TRUE(reader.fail());
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

    std::ifstream throwing;
    throwing.exceptions(std::ios::failbit);
    EXPECT_THROW(OpenInputFileStream(throwing, folder / "missing", std::ios::binary), std::ios::failure);
}

TEST(RegularExpressionsTest, WholeTextMatching) {
    EXPECT_FALSE(RegexMatch("abc", "b"));
    EXPECT_TRUE(RegexMatch("abc", ".b."));
    EXPECT_TRUE(RegexMatch("ABC", "abc", boost::regex::perl | boost::regex::icase));
    std::vector<std::string> groups{"stale"};
    ASSERT_TRUE(RegexMatchGroups("2019-07", "(\\d+)-(\\d+)(x)?", 0, groups));
    EXPECT_EQ(groups, (std::vector<std::string>{"2019-07", "2019", "07", ""}));
    EXPECT_FALSE(RegexMatchGroups("2019-07 ", "(\\d+)-(\\d+)", 0, groups));
    EXPECT_TRUE(groups.empty());
}

TEST(RegularExpressionsTest, ReplacementAndBadPatterns) {
    EXPECT_EQ(RegexReplace("a1b22c", "(\\d+)", "<$1>"), "a<1>b<22>c");
    EXPECT_EQ(RegexReplace("abc", "\\d", "x"), "abc");
    EXPECT_THROW(RegexMatch("a", "("), boost::regex_error);
    EXPECT_THROW(RegexReplace("a", "[", ""), boost::regex_error);
}
