// The navigable catalogs: one table of operations on every implementation
// and wrapper, then what differs between them.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/util/SynchronizationException.h"
#include "platform/Files.h"
#include "storage/catalog/BackgroundFileCommits.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/InterruptibleCatalog.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/catalog/LegacyMemoryCatalog.h"
#include "storage/catalog/ReadOnlyCatalog.h"
#include "storage/catalog/ScopedCatalogDescent.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/catalog/CatalogTestSupport.h"
#include "tests/storage/catalog/LegacyCatalogBehaviourTable.h"
#include "tests/support/AssertionRecorder.h"

namespace {

using namespace catalogtest;
using LegacyCatalogPtr = SynchronizationLegacy::CatalogPtr;

// make returns a holder that keeps storage alive, the catalog that builds the fixture and the
// catalog under test; readOnly switches changing rows to expecting code 215.
struct LegacySubject {
    std::string name;
    std::function<std::pair<std::shared_ptr<void>, std::pair<LegacyCatalogPtr, LegacyCatalogPtr>>()> make;
    bool readOnly = false;
};

// The TempFolder is returned as the holder, so its directory outlives the catalog's use; one
// catalog serves both as fixture and as subject.
std::pair<std::shared_ptr<void>, std::pair<LegacyCatalogPtr, LegacyCatalogPtr>> LegacyLocal() {
    auto folder = std::make_shared<testsupport::TempFolder>();
    LegacyCatalogPtr catalog = std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(folder->Path());
    return {folder, {catalog, catalog}};
}

// Nothing needs holding beyond the catalog itself; shared decides whether catalogs of the same
// name see one tree, as NamedTreesAndNavigation shows.
std::pair<std::shared_ptr<void>, std::pair<LegacyCatalogPtr, LegacyCatalogPtr>> LegacyMemory(bool shared) {
    LegacyCatalogPtr catalog = std::make_shared<SynchronizationLegacy::MemoryCatalog>("Behaviour", shared, 262144);
    return {nullptr, {catalog, catalog}};
}

// Keeps the holder and fixture catalog and replaces only the tested catalog with wrap applied to
// the fixture, so the fixture is built beneath the wrapper.
template <typename Wrap>
std::pair<std::shared_ptr<void>, std::pair<LegacyCatalogPtr, LegacyCatalogPtr>> LegacyWrapped(
    std::pair<std::shared_ptr<void>, std::pair<LegacyCatalogPtr, LegacyCatalogPtr>> subject, const Wrap& wrap) {
    subject.second.second = wrap(subject.second.first);
    return subject;
}

// Every hook is empty, so any difference from the plain memory subject in the table would come
// from the decorator itself.
class CountingLegacyHandler : public SynchronizationLegacy::ICatalogMethodHandler {
public:
    void BeforeMethod(SynchronizationLegacy::CatalogMethod) override {}
    void AfterMethod(SynchronizationLegacy::CatalogMethod) override {}
    void OnMethodFailed(SynchronizationLegacy::CatalogMethod) override {}
};

std::vector<LegacySubject> LegacySubjects() {
    return {
        {"Local", [] { return LegacyLocal(); }},
        {"MemoryPrivate", [] { return LegacyMemory(false); }},
        {"MemoryShared", [] { return LegacyMemory(true); }},
        {"ReadOnlyLocal",
         [] {
             // Marked readOnly below, so every changing row must give "throws 215" through this
             // wrapper.
             return LegacyWrapped(LegacyLocal(), [](LegacyCatalogPtr inner) {
                 return std::make_shared<SynchronizationLegacy::ReadOnlyCatalog>(inner, false);
             });
         },
         true},
        {"MethodwiseMemory",
         [] {
             return LegacyWrapped(LegacyMemory(false), [](LegacyCatalogPtr inner) {
                 return std::make_shared<SynchronizationLegacy::MethodwiseCatalogDecorator>(
                     inner, std::make_shared<CountingLegacyHandler>());
             });
         }},
        {"InterruptibleLocal",
         [] {
             return LegacyWrapped(LegacyLocal(), [](LegacyCatalogPtr inner) {
                 // Created with a null second argument and an empty weak AbortRegistry, so the
                 // table runs this wrapper with nothing registered to abort it.
                 return SynchronizationLegacy::InterruptibleCatalog::Create(inner, nullptr,
                                                                            std::weak_ptr<AbortRegistry>());
             });
         }},
    };
}

class LegacyCatalogBehaviourTest : public ::testing::TestWithParam<LegacySubject> {};

TEST_P(LegacyCatalogBehaviourTest, TableOfOperations) {
    // make is called once per row inside the runner, so each row gets its own subject.
    RunLegacyBehaviourTable(GetParam().name, [&] { return GetParam().make(); }, GetParam().readOnly);
}

// The subject names become the test names, so they must stay valid test-name characters such as
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Catalogs, LegacyCatalogBehaviourTest, ::testing::ValuesIn(LegacySubjects()),
                         [](const auto& info) { return info.param.name; });

TEST(LegacyMemoryCatalogTest, NamedTreesAndNavigation) {
    logtest::DefaultLoggerCapture log;
    {
        // first and second share the shared tree named A, other has its own tree B, and alone is
        // private even though its name is A, as the marker checks below show.
        SynchronizationLegacy::MemoryCatalog first("A", true, 8);
        SynchronizationLegacy::MemoryCatalog second("A", true, 8);
        SynchronizationLegacy::MemoryCatalog other("B", true, 8);
        SynchronizationLegacy::MemoryCatalog alone("A", false, 8);
        first.CreateMarker("x");
        EXPECT_TRUE(second.MarkerExists("x"));
        EXPECT_FALSE(other.MarkerExists("x"));
        EXPECT_FALSE(alone.MarkerExists("x"));

        first.CreateMarker("B");
        first.CreateMarker("a");
        // The expected first name "B" is consistent with byte-wise ordering: 'B' (66) sorts before
        // 'a' (97) and 'x'.
        EXPECT_EQ(first.List().at(0).GetName(), "B");
        // Descend with create set to true makes d; the first Ascend returns to the root, so the
        // second must throw code 106.
        first.Descend("d", true);
        first.Ascend();
        try {
            first.Ascend();
            FAIL();
        } catch (const SynchronizationException& failure) {
            EXPECT_EQ(failure.Code(), 106);
            EXPECT_STREQ(failure.what(), "MemoryCatalog: cannot ascend beyond the root.");
        }
        try {
            first.Descend("x", true);
            FAIL();
        } catch (const SynchronizationException& failure) {
            EXPECT_STREQ(failure.what(), "MemoryCatalog: cannot descend to a file \"x\".");
        }
        first.RemoveFile("never");  // a missing name is no error
        first.RemoveFolder("x");    // removes the file of that name
        EXPECT_FALSE(first.FileExists("x"));
        try {
            // B already exists as a marker, so renaming a file onto it throws; with the third
            // argument true, the folder rename onto B then succeeds, and B is a folder afterwards.
            first.RenameFile("a", "B");
            FAIL();
        } catch (const TargetResourceAlreadyExistsException& failure) {
            EXPECT_STREQ(failure.what(), "File/directory \"B\" already exists.");
        }
        first.RenameFolder("d", "B", true);
        FileInfo info;
        EXPECT_TRUE(first.GetFileInfo("B", info));
        EXPECT_TRUE(info.IsDirectory);
        // Releasing a name that was never registered does not throw; it only logs the message
        // checked after the scope.
        SynchronizationLegacy::MemoryCatalogRegistry::Release("gone");
    }
    EXPECT_TRUE(log.Contains("MemoryCatalog: trying to release non-existent catalog gone"));
    // Once every catalog named A has gone out of scope, a new shared A starts empty, without x, B
    // or a.
    SynchronizationLegacy::MemoryCatalog later("A", true, 8);
    EXPECT_TRUE(later.List().empty());
}

TEST(LegacyLocalCatalogTest, StaysBelowItsRoot) {
    testsupport::TempFolder folder;
    SynchronizationLegacy::CrashProofLocalFileSystem catalog(folder.Path());
    testsupport::AssertionRecorder assertions;
    // Ascending at the root is reported through the recorded assertion rather than a throw, and
    // the current folder stays the root.
    catalog.Ascend();
    EXPECT_EQ(assertions.Expressions(), std::vector<std::string>{"!\"Ascending from root level!\""});
    EXPECT_EQ(catalog.CurrentFolder().String(), folder.Path());
    // A parent reference, a name with either separator, an empty name and "." are all refused,
    // both for navigation and for creating a writer.
    for (const std::string name : {"..", "a/b", "a\\b", "", "."}) {
        EXPECT_THROW(catalog.Descend(name, false), GeneralSynchronizationException) << name;
        EXPECT_THROW(catalog.CreateFileWriter(name), GeneralSynchronizationException) << name;
    }
    catalog.Descend("x", false);
    catalog.Descend("y", false);
    catalog.Ascend();
    catalog.Ascend();
    // The two descents are undone by exactly two ascents, back to the root path.
    EXPECT_EQ(catalog.CurrentFolder().String(), folder.Path());
}

TEST(LegacyLocalCatalogTest, AFailedTransferLeavesNoTemporaryFile) {
    testsupport::TempFolder folder;
    SynchronizationLegacy::CrashProofLocalFileSystem catalog(folder.Path());
    LegacyWrite(catalog, "f", Bytes("old"));
    class Failing : public VectorReadStream {
    public:
        using VectorReadStream::VectorReadStream;
        // Transfer throws at once, and with a retry count of 0 TransferWithRetries lets the
        // Exception out.
        int64_t Transfer(ITransferCallback&, OptionalByteCount) override { throw Exception("broken", 101); }
    };
    const std::vector<uint8_t> none;
    const DataStreamPtr writer = catalog.CreateFileWriter("f");
    EXPECT_THROW(SynchronizationLegacy::TransferWithRetries(std::make_shared<Failing>("s", none), writer,
                                                            OptionalByteCount(), 0),
                 Exception);
    // The writer is closed after the failed transfer; afterwards only f is listed and it still
    // reads "old".
    writer->Close();
    EXPECT_EQ(Names(catalog.List()), std::vector<std::string>{"f"});
    EXPECT_EQ(LegacyRead(catalog, "f"), "old");
}

// A finished file costs one flush, of its data before the rename; when that
// flush fails the old file stays under the name. The same holds when the
// catalog hands finished files to background commits, and there the
// writer's end does not take the handed-over file with it.
TEST(LegacyLocalCatalogTest, CloseFlushesTheDataOnceBeforeTheRename) {
    // The same checks run twice: once committing inside Close, and once handing finished files to
    // BackgroundFileCommits.
    for (const bool inBackground : {false, true}) {
        SCOPED_TRACE(inBackground ? "background commits" : "commit in Close");
        testsupport::TempFolder folder;
        const auto commits = inBackground ? std::make_shared<BackgroundFileCommits>(1) : nullptr;
        SynchronizationLegacy::CrashProofLocalFileSystem catalog(folder.Path(), commits);
        LegacyWrite(catalog, "f", Bytes("old"));
        if (commits) {
            // Finish returns the failures of the queued commits; none is expected here, so f holds
            // "old" before the injector is installed.
            EXPECT_TRUE(commits->Finish().empty());
        }
        for (const bool syncFails : {false, true}) {
            DataStreamPtr writer = catalog.CreateFileWriter("f");
            const std::vector<uint8_t> data = Bytes(syncFails ? "never shown" : "new contents");
            SynchronizationLegacy::TransferWithRetries(std::make_shared<VectorReadStream>("s", data), writer,
                                                       OptionalByteCount(static_cast<int64_t>(data.size())), 0);
            std::vector<std::string> steps;
            // The injector records every sync and rename with its path cut down to a leaf, and
            // makes the sync return EIO when syncFails is set; returning 0 lets the step go ahead.
            platform::SetFileFaultInjector([&](platform::FileStep step, const std::string& path) {
                // The temporary file's name ends in a writer number of its own.
                std::string leaf = std::filesystem::path(path).filename().string();
                // Cutting at the first dot drops the writer number, so the expected step list is
                // the same for every writer.
                leaf = leaf.substr(0, leaf.find('.'));
                steps.push_back((step == platform::FileStep::Sync ? "sync " : "rename ") + leaf);
                return step == platform::FileStep::Sync && syncFails ? EIO : 0;
            });
            // Without background commits, the failing sync surfaces from Close; with them, Close
            // returns normally and the failure comes back from Finish instead.
            if (syncFails && !commits) {
                EXPECT_ANY_THROW(writer->Close());
            } else {
                writer->Close();
            }
            // The test drops its writer before Finish, so the background commit must go on without
            // it.
            writer.reset();
            if (commits) {
                const std::vector<BackgroundFileCommits::Failure> failures = commits->Finish();
                // Exactly one failure is expected when the sync fails: it names folder/f and
                // reports that the file could not be created.
                ASSERT_EQ(failures.size(), syncFails ? 1u : 0u);
                if (syncFails) {
                    EXPECT_EQ(failures[0].target, folder / "f");
                    EXPECT_NE(failures[0].text.find("Unable to create file"), std::string::npos) << failures[0].text;
                }
            }
            platform::SetFileFaultInjector(nullptr);
            const std::vector<std::string> expected =
                syncFails ? std::vector<std::string>{"sync _f"} : std::vector<std::string>{"sync _f", "rename f"};
            EXPECT_EQ(steps, expected);
            // In the failing round, "new contents" is still read because the earlier successful
            // round left that file under the name.
            EXPECT_EQ(LegacyRead(catalog, "f"), "new contents");
            EXPECT_EQ(Names(catalog.List()), std::vector<std::string>{"f"});
        }
    }
}

TEST(ScopedCatalogDescentTest, AFailedAscentIsLoggedWithItsGeneration) {
    class FailingSecondAscent : public SynchronizationLegacy::MemoryCatalog {
    public:
        FailingSecondAscent() : MemoryCatalog("scoped", false, 8) {}
        // Throws on the second Ascend only; the descent's destructor calls Ascend once for each of
        // the three levels it entered.
        void Ascend() override {
            if (++ascents == 2) throw Exception("refused", 101);
            MemoryCatalog::Ascend();
        }
        int ascents = 0;
    } catalog;
    logtest::DefaultLoggerCapture log;
    {
        SynchronizationLegacy::ScopedCatalogDescent descent(catalog, {"a", "b", "c"}, true);
    }
    // The destructor logs the failed ascent with generation 2 instead of letting it escape, and
    // that line is the whole log.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{
                               "[ScopedCatalogDescent] Failed to ascend from generation 2. Error: refused"});
}

}  // namespace
