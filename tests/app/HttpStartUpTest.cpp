// The start-up initialises the HTTP library once for the process.
#include <gtest/gtest.h>

#include <string>

#include "app/ProcessEnvironment.h"
#include "base/Exception.h"
#include "net/http/CurlEasyHandle.h"
#include "net/http/CurlInitializer.h"

namespace {

TEST(HttpStartUpTest, TheEnvironmentInitialisesTheHttpLibraryOnce) {
    ProcessEnvironment environment;
    EXPECT_TRUE(CurlInitializer::IsInitialized());
    CurlEasyHandle handle;  // possible only after the initialisation
    EXPECT_NE(handle.Native(), nullptr);
    try {
        ProcessEnvironment second;
        ADD_FAILURE() << "a second start-up initialised the library again";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 101);
        EXPECT_EQ(std::string(e.what()),
                  "Failed to initialize curl because it was already initialized before.");
    }
}

}  // namespace
