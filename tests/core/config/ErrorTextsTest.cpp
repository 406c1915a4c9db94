#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/config/ErrorCodeText.h"
#include "core/config/NotImplementedException.h"

namespace {

TEST(ErrorCodeTextTest, KnownAndUnknownCodes) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {109, "Unable to start backup during bandwidth limitation interval"},
        {1200, "Functionality is not implemented"},
        {11010, "Failed to rename/replace file system object"},
        {11017, "Failed to list directory recursively"},
        {11016, "Error #11016"},
        {11018, "Error #11018"},
        {0, "Error #0"},
        {-5, "Error #-5"}};
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(ErrorCodeText(code), text) << code;
    }
}

TEST(NotImplementedExceptionTest, TextCodeAndDefault) {
    const NotImplementedException named("Session::ListAccounts not implemented.");
    EXPECT_STREQ(named.what(), "Session::ListAccounts not implemented.");
    EXPECT_EQ(named.Code(), 1200);
    const NotImplementedException unnamed("");
    EXPECT_STREQ(unnamed.what(), "Functionality is not implemented");
    EXPECT_EQ(unnamed.Code(), 1200);
    try {
        ThrowNotImplemented(MessageStream() << "Store::" << "Flush" << " not implemented.");
        FAIL() << "no exception";
    } catch (const NotImplementedException& failure) {
        EXPECT_STREQ(failure.what(), "Store::Flush not implemented.");
    }
}

}  // namespace
