#include <gtest/gtest.h>

#include "base/Exception.h"
#include "core/config/ProductVersion.h"
#include "core/logging/Logger.h"
#include "net/http/CurlEasyHandle.h"
#include "net/http/CurlInitializer.h"
#include "net/http/HttpHeadersPatcher.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

TEST(CurlInitializerTest, TheLibraryIsInitialisedOncePerProcess) {
    if (!CurlInitializer::IsInitialized()) {
        EXPECT_EQ(testsupport::ErrorCodeText<Exception>([] { CurlEasyHandle handle; }),
                  "101 Failed to use curl. Curl was not initialized.");
    }
    nettest::EnsureCurl();
    EXPECT_TRUE(CurlInitializer::IsInitialized());
    EXPECT_EQ(testsupport::ErrorCodeText<Exception>([] { CurlInitializer second; }),
              "101 Failed to initialize curl because it was already initialized before.");
    // The failed second one left the library usable.
    CurlEasyHandle handle;
    EXPECT_NE(handle.Native(), nullptr);
}

TEST(HttpHeadersPatcherTest, PredefinedHeadersAreAddedOnceWhateverTheirCase) {
    nettest::EnsureUserAgent();
    HttpHeadersPatcher& patcher = HttpHeadersPatcher::Instance();
    const HttpHeaderMap headers = patcher.GetHeaders();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers.at("x-application-info"),
              GetProgramBaseName() + "/" + GetProductVersion(false));
    EXPECT_EQ(headers.at("User-Agent"), "Quindle/" + GetProductVersion(false));
    EXPECT_EQ(testsupport::ErrorCodeText<Exception>([&] { patcher.SetApplicationKind(2); }),
              "105 [HttpHeadersPatcher] Header 'User-Agent' already existed");
    EXPECT_EQ(testsupport::ErrorCodeText<Exception>([&] { patcher.AddHeader("user-agent", "other"); }),
              "105 [HttpHeadersPatcher] Header 'user-agent' already existed");
    EXPECT_EQ(patcher.GetHeaders().at("User-Agent"), "Quindle/" + GetProductVersion(false));
}

}  // namespace
