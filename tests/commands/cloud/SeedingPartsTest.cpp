// The seeding commands' small parts: console progress, folder names,
// percentages, reservations and the application mode text.
#include <gtest/gtest.h>

#include <sstream>

#include "commands/cloud/seeding/ConsoleSyncProgress.h"
#include "commands/cloud/seeding/SeedFolders.h"
#include "commands/cloud/seeding/SeedLocationNames.h"
#include "commands/cloud/seeding/SeedingProgressTracker.h"
#include "commands/cloud/seeding/SeedsUploadRun.h"

namespace {

// Builds a report with only the two sizes set; every other field keeps its default.
ICatalogSynchronizer::Report ProgressReport(uint64_t processed, uint64_t total) {
    ICatalogSynchronizer::Report report;
    report.ProcessedSize = processed;
    report.TotalSize = total;
    return report;
}

// Expected trace: the update before OnSynchronizationStarted prints nothing, and the start prints
// the header. The updates 10, 10, 5, 40 print "10%" and then "40%", because the repeated 10 and
// the lower 5 print nothing. Each of the two 0-of-0 reports prints "100%". Half of UINT64_MAX over
// UINT64_MAX is 0.4999…, which prints as "49%" without overflowing. OnFinished writes the final
// empty line.
TEST(ConsoleSyncProgress, WritesAPercentageOnlyWhenItGrows) {
    std::ostringstream out;
    ConsoleSyncProgress progress("Storage node A", out);
    progress.OnUpdate(ProgressReport(50, 100));  // before the start: nothing
    progress.OnSynchronizationStarted(ProgressReport(0, 100));
    for (uint64_t processed : {10, 10, 5, 40}) progress.OnUpdate(ProgressReport(processed, 100));
    progress.OnUpdate(ProgressReport(0, 0));
    progress.OnUpdate(ProgressReport(0, 0));
    // Sizes whose product with 100 does not fit in 64 bits.
    progress.OnUpdate(ProgressReport(UINT64_MAX / 2, UINT64_MAX));
    progress.OnFinished();
    EXPECT_EQ(out.str(), "Processing Storage node A\n10%\n40%\n100%\n100%\n49%\n\n");
    EXPECT_FALSE(progress.Failed());
}

// Neither object receives OnSynchronizationStarted, yet each output begins with its "Processing"
// line. So the header is already written when a failure or cancellation is reported, and each of
// them marks Failed().
TEST(ConsoleSyncProgress, FailureAndCancellationMarkTheCopyFailed) {
    std::ostringstream out;
    ConsoleSyncProgress failed("Home node", out);
    failed.OnFailed("HTTP 503");
    EXPECT_TRUE(failed.Failed());
    ConsoleSyncProgress cancelled("Home node", out);
    cancelled.OnInterrupted();
    EXPECT_TRUE(cancelled.Failed());
    EXPECT_EQ(out.str(),
              "Processing Home node\nProcessing of Home node failed: HTTP 503.\n"
              "Processing Home node\nProcessing of Home node cancelled.\n");

    // A name or a failure from outside shows on one line, without bytes
    // that steer the terminal.
    std::ostringstream shown;
    // The newline in the name becomes a space. In the failure text, the escape byte becomes "?"
    // and the newline becomes a space, so each report stays on a single line.
    ConsoleSyncProgress hostile(std::string("a\nb"), shown);
    hostile.OnFailed(std::string("Failed to download \"x\x1b[31m\ny\""));
    EXPECT_EQ(shown.str(), "Processing a b\nProcessing of a b failed: Failed to download \"x?[31m y\".\n");
}

TEST(SeedLocationNames, OnlyPlainFolderNamesPass) {
    // The refused cases cover the dot names, the empty name, both kinds of separator, a drive-like
    // "c:", and control bytes including DEL and tab.
    const std::pair<std::string, bool> cases[] = {
        {"LOC-A", true},
        {"5f0c2a9e-node", true},
        {"ServerEndpoint", true},
        {"..", false},
        {".", false},
        {"", false},
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {"/abs", false},
        {"c:", false},
        {std::string("a\nb"), false},
        {std::string("a\x7f"), false},
        {"a\tb", false},
        {"LOC-\xe2\x80\xae" "A", false},  // a reordering mark
        {"LOC-\xff", false},                // invalid UTF-8
        {"LOC-\xc2\x85", false},            // a C1 control
        {"LOC-\xc3\xa9", true},             // other letters of UTF-8 stay
    };
    // The name is streamed with a failing case, so a wrong verdict shows which input caused it.
    for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeLocationFolderName(name), safe) << name;
    try {
        // The throwing form must refuse with Exception code 101.
        RequireSafeLocationFolderName(std::string("bad\n/.."));
        FAIL() << "an unsafe name must be refused";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 101);
        // Control characters are not written into the message.
        EXPECT_EQ(std::string(failure.what()).find('\n'), std::string::npos);
    }
}

TEST(SeedFolders, PathsAreJoinedOnce) {
    // Each case is left, right and expected join. A trailing slash on the left or a leading slash
    // on the right does not double the separator. "c:" is joined without one, and an empty left
    // part gives the right part alone.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/seed", "acct", "/seed/acct"},
        {"/seed/", "acct", "/seed/acct"},
        {"c:", "acct", "c:acct"},
        {"/seed", "/acct", "/seed/acct"},
        {"", "acct", "acct"},
    };
    for (const auto& [left, right, joined] : cases) EXPECT_EQ(JoinSeedPath(left, right), joined);
}

TEST(SeedingProgressTracker, PercentagesAndReservationsStayInRange) {
    // With a total of 0, the percentage is 100 whatever has been processed.
    EXPECT_DOUBLE_EQ(SeedingProgressTracker::Percentage(0, 0), 100.0);
    EXPECT_DOUBLE_EQ(SeedingProgressTracker::Percentage(5, 0), 100.0);
    EXPECT_DOUBLE_EQ(SeedingProgressTracker::Percentage(1, 4), 25.0);
    const PlannedSizes planned = {{"A", 100}, {"B", 50}};
    const PlannedSizes uploaded = {{"A", 30}, {"B", 80}, {"C", 5}};
    // Remaining is the planned size minus the uploaded size, floored at 0. For A that is 100 − 30
    // = 70. For B, 50 − 80 gives 0. C was uploaded but never planned, and D appears in neither
    // map, so both give 0.
    EXPECT_EQ(SeedingProgressTracker::RemainingBytes(planned, uploaded, "A"), 70);
    EXPECT_EQ(SeedingProgressTracker::RemainingBytes(planned, uploaded, "B"), 0);  // never below 0
    EXPECT_EQ(SeedingProgressTracker::RemainingBytes(planned, uploaded, "C"), 0);
    EXPECT_EQ(SeedingProgressTracker::RemainingBytes(planned, uploaded, "D"), 0);
}

TEST(SeedsUploadRun, TheApplicationModeIsTheLeadingNumber) {
    // Each case is text, whether it parses, and the expected value. Leading spaces are skipped and
    // trailing text after the digits is ignored. Empty, non-numeric and negative text is refused.
    // A number too long for the type still parses, and is clamped to 999999999999999999.
    const std::tuple<std::string, bool, int64_t> cases[] = {
        {"4", true, 4},
        {" 2", true, 2},
        {"4abc", true, 4},
        {"", false, 0},
        {"PostSeeding", false, 0},
        {"-1", false, 0},
        {"99999999999999999999999", true, 999999999999999999},
    };
    for (const auto& [text, parsed, mode] : cases) {
        int64_t value = 0;
        EXPECT_EQ(cloud::SeedsUploadRun::ParseApplicationMode(text, value), parsed) << text;
        if (parsed) {
            EXPECT_EQ(value, mode) << text;
        }
    }
}

}  // namespace
