/*
 * Exercises the crash-proof local catalog and its legacy counterpart against a real temporary
 * folder. It covers missing entries and existing targets with their numbered messages, refusal of
 * paths that leave the root, and durable writes through a temporary file that is renamed onto the
 * target. It also covers cleanup of temporaries left by ended writer processes and the
 * folder-by-folder inside check of the catalog guard. Faults are forced through the platform's
 * file fault injector, which is set just before the call under test and cleared to nullptr right
 * after. Tests that need permission bits to bite run their body in an unprivileged process through
 * RunUnprivileged and check its integer result.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/util/SynchronizationException.h"
#include "platform/Files.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/catalog/LocalCatalogGuard.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/catalog/CatalogTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TextFile.h"

namespace {

using namespace catalogtest;
namespace fs = std::filesystem;

// Each test gets its own temporary folder and a catalog rooted at it.
class LocalCatalogTest : public ::testing::Test {
protected:
    testsupport::TempFolder m_folder;
    // Declared after m_folder on purpose: members are initialised in declaration order, so the
    // folder exists before its path is read here.
    CrashProofLocalFileSystem m_catalog{SharedPath(m_folder.Path())};

    // Turns a catalog-relative name, such as "src/mine", into the absolute path that the error
    // messages and the std::filesystem checks use.
    std::string Full(const std::string& relative) const { return m_folder / relative; }
};

// The names in a folder that start with the prefix.
std::vector<std::string> TemporariesOf(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can only match at the start, so this is a starts-with test; only
        // the folder's own entries are scanned, not those of subfolders.
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

TEST_F(LocalCatalogTest, ListingAMissingFolderCreatesItUnlessAskedNotTo) {
    // Built with the extra arguments 0 and 1, this catalog lists a missing folder as empty and
    // leaves it absent, while the default-built m_catalog creates it on the same call.
    CrashProofLocalFileSystem keepsMissing(SharedPath(m_folder.Path()), 0, 1);
    EXPECT_TRUE(keepsMissing.List("missing").empty());
    EXPECT_FALSE(fs::exists(Full("missing")));
    EXPECT_TRUE(m_catalog.List("missing").empty());
    EXPECT_TRUE(fs::is_directory(Full("missing")));
}

TEST_F(LocalCatalogTest, MissingEntriesAndExistingTargets) {
    m_catalog.RemoveFile("nothing");  // a missing file is no error
    // Removing a missing folder, unlike a missing file, throws code 221 with the full path.
    EXPECT_EQ(testsupport::ErrorCodeText<ResourceNotFoundException>([&] { m_catalog.RemoveFolder("gone"); }),
              "221 Directory \"" + Full("gone") + "\" does not exist.");
    WriteTestFile(Full("one"), "1");
    WriteTestFile(Full("two"), "2");
    // The refused rename must leave both files as they were, as the two reads below check.
    EXPECT_EQ(testsupport::ErrorCodeText<TargetResourceAlreadyExistsException>(
                  [&] { m_catalog.RenameFile("one", "two"); }),
              "226 File \"" + Full("two") + "\" already exists.");
    EXPECT_EQ(testsupport::ReadTextFile(Full("one")), "1");
    EXPECT_EQ(testsupport::ReadTextFile(Full("two")), "2");
}

// Another process renames into the same place between the catalog's look
// and its rename (two writers of one change log do): the loser learns that
// the target exists, as it would had the target been there first, and
// neither side's content is touched.
TEST_F(LocalCatalogTest, ATargetThatAppearsBeforeTheRenameIsRefusedAsExisting) {
    // Four runs: a file or a folder source, through the current catalog or the legacy one.
    struct Case {
        const char* name;
        bool folder;
        bool legacy;
    };
    const Case cases[] = {
        {"file", false, false}, {"folder", true, false}, {"legacy file", false, true}, {"legacy folder", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers of the previous case are cleared, so each case starts with src present and dst
        // absent.
        fs::remove_all(Full("src"));
        fs::remove_all(Full("dst"));
        if (c.folder) {
            fs::create_directories(Full("src"));
            WriteTestFile(Full("src/mine"), "m");
        } else {
            WriteTestFile(Full("src"), "m");
        }
        const std::string target = Full("dst");
        // Fires on the rename of dst and creates dst only while it is still absent, so the
        // competing content appears once, at the moment of renaming. Returning 0 lets the rename
        // itself go on without an injected error.
        platform::SetFileFaultInjector([&](platform::FileStep step, const std::string& path) {
            if (step == platform::FileStep::Rename && path == target && !fs::exists(target)) {
                if (c.folder) {
                    fs::create_directories(target);
                    WriteTestFile(target + "/theirs", "t");
                } else {
                    WriteTestFile(target, "t");
                }
            }
            return 0;
        });
        // The legacy catalog takes a plain path string rather than a SharedPath.
        SynchronizationLegacy::CrashProofLocalFileSystem legacy(m_folder.Path());
        const auto rename = [&] {
            if (c.legacy) {
                // Both arms return void, so the conditional operator only chooses which call runs.
                c.folder ? legacy.RenameFolder("src", "dst", false) : legacy.RenameFile("src", "dst");
            } else {
                c.folder ? m_catalog.RenameFolder("src", "dst", false) : m_catalog.RenameFile("src", "dst");
            }
        };
        // Yields the code and message of the TargetResourceAlreadyExistsException thrown by the
        // rename.
        const auto [code, text] = testsupport::ErrorCodeAndText<TargetResourceAlreadyExistsException>(rename);
        // Cleared at once, so the reads below and the next case run without the injector.
        platform::SetFileFaultInjector(nullptr);
        EXPECT_EQ(code, 226);
        EXPECT_NE(text.find("already exists."), std::string::npos) << text;
        // The source keeps its own content: the losing rename neither moved it nor merged it into
        // the target.
        EXPECT_EQ(testsupport::ReadTextFile(c.folder ? Full("src/mine") : Full("src")), "m");
        EXPECT_EQ(testsupport::ReadTextFile(c.folder ? target + "/theirs" : target), "t");
    }
}

TEST_F(LocalCatalogTest, RenameFolderWithOverwriteReplacesTheTarget) {
    WriteTestFile(Full("src/new"), "");
    fs::create_directories(Full("src"));
    WriteTestFile(Full("src/new"), "n");
    fs::create_directories(Full("dst"));
    WriteTestFile(Full("dst/old"), "o");
    // With overwrite set, the old target's entries are gone: dst ends with only "new", and src no
    // longer exists.
    m_catalog.RenameFolder("src", "dst", true);
    EXPECT_EQ(Names(m_catalog.List("dst")), std::vector<std::string>{"new"});
    EXPECT_FALSE(fs::exists(Full("src")));
}

TEST_F(LocalCatalogTest, MarkerBelowMissingFoldersFailsWithTheStreamReason) {
    // CreateMarker does not create missing parent folders; the failed stream's state becomes the
    // reason in the 222 message.
    EXPECT_EQ(
        testsupport::ErrorCodeText<GeneralSynchronizationException>([&] { m_catalog.CreateMarker("x/y/m"); }),
        "222 Unable to create marker \"" + Full("x/y/m") + "\". Reason: Write stream in bad state.");
}

TEST_F(LocalCatalogTest, PathsOutsideTheRootAreRefused) {
    fs::create_directories(Full("inner"));
    // Rooted one level down, so "../secret" names a real file beside the root.
    CrashProofLocalFileSystem inner(SharedPath(m_folder / "inner"));
    WriteTestFile(Full("secret"), "s");
    // Parent steps at the start, parent steps after a descent, an absolute path and a drive-letter
    // path: every entry point must refuse each one, and the secret beside the root must stay
    // unchanged.
    for (const std::string path : {"../secret", "a/../../secret", "/etc/passwd", "C:/x"}) {
        EXPECT_THROW(inner.RemoveFile(path), GeneralSynchronizationException) << path;
        EXPECT_THROW(inner.CreateFileWriter(path), GeneralSynchronizationException) << path;
        // RenameFile is held only to the base exception type.
        EXPECT_THROW(inner.RenameFile("x", path), SynchronizationException) << path;
        EXPECT_THROW(inner.FileExists(path), GeneralSynchronizationException) << path;
    }
    EXPECT_EQ(testsupport::ReadTextFile(Full("secret")), "s");
    const std::string text =
        testsupport::ErrorCodeText<GeneralSynchronizationException>([&] { inner.RemoveFile("../secret"); });
    // Only the start is compared: the path is reported as given, root plus "/../secret", and the
    // reason text after it is left open.
    EXPECT_EQ(text.rfind("225 Unable to remove file \"" + (m_folder / "inner") + "/../secret\". Reason: ", 0), 0u)
        << text;
}

TEST_F(LocalCatalogTest, UnfinishedWriterLeavesNoFileAndLogsOnce) {
    // Captures the default logger, so the single warning below can be counted.
    logtest::DefaultLoggerCapture log;
    {
        const DataStreamPtr writer = m_catalog.CreateFileWriter("d/f");
        RecordingCallback supply(Bytes("data"));
        writer->StartTransfer();
        // No EndTransfer follows, so the transfer counts as unfinished when Close runs.
        writer->Transfer(supply, OptionalByteCount());
        // While data is in flight, it lives in one temporary named "~" plus the target's leaf and
        // a dot.
        EXPECT_EQ(TemporariesOf(Full("d"), "~f.").size(), 1u);
        writer->Close();
        // The second Close adds nothing: the log below holds one line, not two.
        writer->Close();
    }
    EXPECT_FALSE(fs::exists(Full("d/f")));
    // Closing an unfinished writer removes its temporary and never creates the target.
    EXPECT_EQ(TemporariesOf(Full("d"), "~"), std::vector<std::string>{});
    EXPECT_EQ(log.Texts(), std::vector<std::string>{
                               "`anonymous-namespace'::CrashProofLocalFileSystemWriteDataStream::Close: "
                               "transfer was not completed."});
}

TEST_F(LocalCatalogTest, ClosingTwiceRenamesOnceAndOccupiedSizeFollowsTheTarget) {
    const DataStreamPtr writer = m_catalog.CreateFileWriter("f");
    // Before the first Close there is no target, only a temporary, so asking for the occupied size
    // fails as not found.
    EXPECT_THROW(writer->GetOccupiedSize(), ResourceNotFoundException);
    RecordingCallback supply(Bytes("12345"));
    writer->StartTransfer();
    writer->Transfer(supply, OptionalByteCount());
    writer->EndTransfer();
    writer->Close();
    // After Close, the size is that of the renamed target: 5 bytes for "12345".
    EXPECT_EQ(writer->GetOccupiedSize(), 5u);
    WriteTestFile(Full("f"), "later");
    // The second Close leaves the target alone: it still reads "later".
    writer->Close();
    EXPECT_EQ(testsupport::ReadTextFile(Full("f")), "later");
}

// Each step of a durable write fails in turn: the target holds the old
// file or the new one, never neither, and no temporary file is left.
TEST_F(LocalCatalogTest, AFailureAtEveryStepKeepsTheOldOrTheNewFile) {
    // Write, Sync and Rename each fail in turn with ENOSPC from the injector, one step per pass.
    for (const platform::FileStep step : {platform::FileStep::Write, platform::FileStep::Sync, platform::FileStep::Rename}) {
        WriteTestFile(Full("target"), "old contents");
        platform::SetFileFaultInjector([step](platform::FileStep asked, const std::string&) {
            return asked == step ? ENOSPC : 0;
        });
        // A 300000-byte pattern is written, and the injected failure must surface as a
        // SynchronizationException.
        EXPECT_THROW(WriteFile(m_catalog, "target", Pattern(300000)), SynchronizationException);
        platform::SetFileFaultInjector(nullptr);
        // The step is printed as its number to tell the three passes apart.
        EXPECT_EQ(testsupport::ReadTextFile(Full("target")), "old contents") << static_cast<int>(step);
        // A listing that holds only "target" shows that no temporary was left.
        EXPECT_EQ(Names(m_catalog.List("")), std::vector<std::string>{"target"});
    }
    // The new file takes the old one's place with its mode.
    fs::permissions(Full("target"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFile(m_catalog, "target", Pattern(300000));
    EXPECT_EQ(ReadFile(m_catalog, "target"), Pattern(300000));
    // The 0640 mode is compared exactly, so any mode of the temporary itself would fail here.
    EXPECT_EQ(fs::status(Full("target")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(LocalCatalogTest, ReadOnlyFolderFailsTheWriteForAnUnprivilegedUser) {
    fs::create_directories(Full("locked"));
    WriteTestFile(Full("locked/f"), "old");
    // Lets the unprivileged child process reach the temporary folder.
    m_folder.OpenToEveryone();
    // r-x for everyone: entries in locked can be read but not created or renamed.
    fs::permissions(Full("locked"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Runs as another user because a privileged process ignores mode bits. The child returns 0 for
    // a failure coded 101 or 222, 2 for any other code and 1 if the write succeeded.
    const int result = RunUnprivileged([&] {
        try {
            WriteFile(m_catalog, "locked/f", Bytes("new"));
        } catch (const SynchronizationException& failure) {
            return failure.Code() == 101 || failure.Code() == 222 ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(result, 0);
    // The old file survives, and the listing shows no temporary was left beside it.
    EXPECT_EQ(testsupport::ReadTextFile(Full("locked/f")), "old");
    EXPECT_EQ(Names(m_catalog.List("locked")), std::vector<std::string>{"f"});
}

TEST_F(LocalCatalogTest, AnUnreadableSourceFailsTheCopyAndKeepsTheTarget) {
    WriteTestFile(Full("source"), "secret");
    WriteTestFile(Full("target"), "old");
    // With no permission bits at all, the unprivileged reader is refused.
    fs::permissions(Full("source"), fs::perms::none);
    m_folder.OpenToEveryone();
    // The target is open to all, so only the unreadable source can fail the copy.
    fs::permissions(Full("target"), fs::perms::all);
    const int result = RunUnprivileged([&] {
        try {
            const DataStreamPtr reader = m_catalog.CreateFileReader("source");
            const DataStreamPtr writer = m_catalog.CreateFileWriter("target");
            try {
                TransferWithRetries(reader, writer, OptionalByteCount(), 3);
            } catch (...) {
                // The writer is closed without finishing its transfer before the failure is
                // rethrown; the check below shows its temporary is gone.
                CloseStreamQuietly(writer, 0);
                throw;
            }
        } catch (const GeneralSynchronizationException& failure) {
            // Returns 0 when the failure carries code 101, 2 for any other code, and 1 below when
            // nothing threw.
            return failure.Code() == 101 ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(testsupport::ReadTextFile(Full("target")), "old");
    // No "~" temporary remains in the root after the failed copy.
    EXPECT_EQ(TemporariesOf(m_folder.Path(), "~"), std::vector<std::string>{});
}

// The id of a process that has ended and been reaped.
std::string EndedProcessId() {
    const pid_t child = fork();
    // The child leaves at once through _exit, which skips the atexit handlers and stdio buffers it
    // inherited.
    if (child == 0) _exit(0);
    int status = 0;
    // Reaping the child means its id belongs to no running process.
    waitpid(child, &status, 0);
    return std::to_string(child);
}

// A writer killed before its Close leaves a temporary no later writer
// reuses: the next writer of the same target removes those whose writer
// no longer runs, and nothing else.
TEST_F(LocalCatalogTest, NextWriterRemovesTemporariesOfEndedWritersOfItsTarget) {
    const std::string ended = EndedProcessId();
    // The parent of the test process is alive for the whole test, so its id stands for a writer
    // that still runs.
    const std::string running = std::to_string(getppid());
    struct Case {
        std::string name;
        bool removed;
    };
    // A name is removed only if it is the target's leaf, a dot, the id of an ended process, a dash
    // and a number. A missing number, a non-numeric id, id 0 and an id beyond any process id all
    // stay.
    const std::vector<Case> cases = {
        {"f.qfs." + ended + "-1", true},
        {"f.qfs." + ended + "-22", true},
        {"f.qfs." + running + "-1", false},          // its writer still runs
        {"f.qfs." + std::to_string(getpid()) + "-9", false},  // this process's own
        {"g.qfs." + ended + "-1", false},            // another target's
        {"f.qfs." + ended, false},                   // not a writer's name
        {"f.qfs.x-1", false},
        {"f.qfs.0-1", false},
        {"f.qfs.99999999999-1", false},
    };
    struct Catalog {
        std::string prefix;
        std::function<DataStreamPtr(const std::string& folder)> writer;
    };
    // The current catalog marks its temporaries with "~" and is rooted above d; the legacy one
    // marks them with "_" and is rooted at d itself.
    const std::vector<Catalog> catalogs = {
        {"~", [](const std::string& folder) { return CrashProofLocalFileSystem(SharedPath(folder)).CreateFileWriter("d/f.qfs"); }},
        {"_", [](const std::string& folder) {
             return SynchronizationLegacy::CrashProofLocalFileSystem(folder + "/d").CreateFileWriter("f.qfs");
         }},
    };
    for (const Catalog& catalog : catalogs) {
        // A fresh folder for each catalog keeps one pass's leftovers away from the other.
        testsupport::TempFolder folder;
        fs::create_directories(folder / "d");
        for (const Case& c : cases) WriteTestFile(folder / ("d/" + catalog.prefix + c.name), "half");
        // A folder with a removable name must be kept, because only files are cleaned up.
        fs::create_directories(folder / ("d/" + catalog.prefix + "f.qfs." + ended + "-3"));  // a folder stays
        const DataStreamPtr writer = catalog.writer(folder.Path());
        RecordingCallback supply(Bytes("whole"));
        writer->StartTransfer();
        writer->Transfer(supply, OptionalByteCount());
        writer->EndTransfer();
        writer->Close();
        EXPECT_EQ(testsupport::ReadTextFile(folder / "d/f.qfs"), "whole");
        for (const Case& c : cases) {
            EXPECT_EQ(fs::exists(folder / ("d/" + catalog.prefix + c.name)), !c.removed) << catalog.prefix << c.name;
        }
        EXPECT_TRUE(fs::is_directory(folder / ("d/" + catalog.prefix + "f.qfs." + ended + "-3")));
    }
}

// The check a walk makes folder by folder answers as the check of each
// file on its own: a link that leads out, and anything but a regular file,
// is refused wherever it lies.
TEST(FolderwiseInsideCheckTest, AnswersAsTheCheckOfEachFile) {
    testsupport::TempFolder scratch;
    // storage is the root that nothing may leave; account is the folder the walk starts from.
    const std::string storage = scratch / "storage";
    const std::string account = storage + "/acme_t1";
    WriteTestFile(scratch / "outside/x.qfs", "x");
    fs::create_directories(account + "/a/b");
    fs::create_directories(storage + "/beta_t2");
    WriteTestFile(account + "/a/b/plain.qfs", "p");
    WriteTestFile(account + "/top.qfs", "t");
    WriteTestFile(storage + "/beta_t2/other.qfs", "o");
    // Two file links, one leading outside and one to a sibling folder under storage, then two
    // folder links of the same two kinds.
    fs::create_symlink(scratch / "outside/x.qfs", account + "/a/b/out.qfs");
    fs::create_symlink(storage + "/beta_t2/other.qfs", account + "/a/in.qfs");
    fs::create_directory_symlink(scratch / "outside", account + "/a/linked");
    fs::create_directory_symlink(storage + "/beta_t2", account + "/a/sibling");
    // A named pipe: it exists with a .qfs name but is not a regular file.
    ASSERT_EQ(::mkfifo((account + "/a/b/pipe.qfs").c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool inside;
    };
    const std::vector<Case> cases = {
        {account + "/a/b/plain.qfs", true},
        {account + "/top.qfs", true},
        {account + "/a/b/out.qfs", false},       // a link out
        {account + "/a/in.qfs", true},           // a link that stays inside
        {account + "/a/b/pipe.qfs", false},
        {account + "/a/b", false},               // a folder
        {account + "/a/b/missing.qfs", false},
        {account + "/a/linked/x.qfs", false},    // below a folder link out
        {account + "/a/sibling/other.qfs", true},
        {scratch / "outside/x.qfs", false},      // not from the walk at all
    };
    // Built once for storage and account; its answer for each path must match the static check of
    // that path against storage.
    LocalCatalogGuard::FolderwiseInsideCheck check(storage, account);
    for (int round = 0; round < 2; ++round) {  // the second round answers from what it kept
        for (const Case& c : cases) {
            EXPECT_EQ(check.IsRegularFileInside(c.path), c.inside) << c.path;
            EXPECT_EQ(LocalCatalogGuard::IsRegularFileInside(c.path, storage), c.inside) << c.path;
        }
    }
}

}  // namespace
