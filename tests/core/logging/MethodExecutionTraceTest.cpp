#include <gtest/gtest.h>

#include <stdexcept>

#include "core/logging/MethodExecutionTrace.h"
#include "tests/core/logging/LogTestSupport.h"

namespace {

TEST(MethodExecutionTraceTest, ReportsRequestAndElapsedSeconds) {
    struct Case {
        int64_t elapsedMicroseconds;
        std::string seconds;
    };
    const Case cases[] = {{1500, "0.0015"}, {12, "1.2e-05"}, {2500000, "2.5"}, {0, "0"},
                          {123456789, "123.457"}};
    for (const Case& c : cases) {
        logtest::DefaultLoggerCapture capture;
        int64_t now = 1563178953000000;
        {
            MethodExecutionTrace trace("EnumerateStorages", "Soap", "ManagementService",
                                       [&now] { return now; });
            now += c.elapsedMicroseconds;
        }
        EXPECT_EQ(capture.Texts(),
                  (std::vector<std::string>{
                      "[Soap] [ManagementService] Method 'EnumerateStorages' requested...",
                      "[Soap] [ManagementService] Method 'EnumerateStorages' executed (" + c.seconds +
                          " sec)."}));
        EXPECT_EQ(capture.Records()[1].first, 0);  // Debug
    }
}

TEST(MethodExecutionTraceTest, AScopeLeftByAnExceptionStillReportsItsTime) {
    logtest::DefaultLoggerCapture capture;
    int64_t now = 0;
    EXPECT_THROW(
        {
            MethodExecutionTrace trace("Login", "Json", "ManagementService", [&now] { return now; });
            now = 250000;
            throw std::runtime_error("connection lost");
        },
        std::runtime_error);
    EXPECT_EQ(capture.Texts().back(), "[Json] [ManagementService] Method 'Login' executed (0.25 sec).");
}

TEST(MethodExecutionTraceTest, AtThresholdWarningTracesWriteNothing) {
    logtest::DefaultLoggerCapture capture(1);
    { MethodExecutionTrace trace("Report", "Soap", "ReportingService"); }
    EXPECT_TRUE(capture.Texts().empty());
}

}  // namespace
