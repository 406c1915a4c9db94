// Storage layouts hand out catalogs positioned on the account's folders;
// list-cache catalogs stand for the register folder alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "storage/backupregister/StorageLayouts.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/catalog/MemoryStreamFactories.h"
#include "storage/catalog/NullCatalog.h"
#include "storage/factories/LocalCatalogsFactory.h"
#include "storage/factories/RemoteCatalogsFactory.h"
#include "tests/storage/backupregister/BackupRegisterTestSupport.h"
#include "tests/support/AssertionRecorder.h"

using namespace backupregister_test;
namespace fs = std::filesystem;

namespace {

class FixedResolver : public IEndpointResolver {
public:
    // Every Resolve call bumps the count and puts it in the Guid, so the identity shows which
    // call's endpoint a catalog used.
    FixedResolver(std::string root, std::string guid) : m_root(std::move(root)), m_guid(std::move(guid)) {}
    void Resolve(StorageNodeEndpoint& endpoint, const std::string* argument) override {
        ++calls;
        // A missing argument is recorded as "(none)", to tell calls without an argument apart from
        // calls with an empty one.
        lastArgument = argument ? *argument : "(none)";
        endpoint.Family = "FS";
        endpoint.Address.Host = m_root;
        endpoint.Guid = m_guid + std::to_string(calls);
    }
    int calls = 0;
    std::string lastArgument;

private:
    std::string m_root;
    std::string m_guid;
};

// Writes a small file through a navigable catalog, so its folder shows.
void Touch(SynchronizationLegacy::ICatalog& catalog, const std::string& name) {
    // The write goes through TransferWithRetries, and the writer is closed so the file is complete
    // before the test checks for it.
    DataStreamPtr writer = catalog.CreateFileWriter(name);
    static const std::string kTouchText = "x";
    auto source = MakeMemoryReadStream(kTouchText);
    SynchronizationLegacy::TransferWithRetries(source, writer, int64_t(1), 0);
    writer->Close();
}

void TouchPath(ICatalog& catalog, const std::string& name) {
    // Same as Touch, but for catalogs that take a SharedPath instead of a plain name.
    DataStreamPtr writer = catalog.CreateFileWriter(SharedPath(name));
    static const std::string kTouchPathText = "x";
    auto source = MakeMemoryReadStream(kTouchPathText);
    TransferWithRetries(source, writer, int64_t(1), 0);
    writer->Close();
}

}  // namespace

TEST(StorageLayouts, AccountLayoutPositionsEachCatalogAndResolvesEveryCall) {
    testsupport::TempFolder scratch;
    RemoteCatalogsFactory factory(0);
    auto home = std::make_shared<FixedResolver>(scratch.Path(), "home-");
    auto cabinets = std::make_shared<FixedResolver>(scratch.Path(), "cabs-");
    auto byArgument = std::make_shared<FixedResolver>(scratch.Path(), "arg-");
    // The home, cabinets and by-argument resolvers are separate, so each getter can be checked for
    // which resolver it asks.
    AccountStorageLayout layout(factory, home, cabinets, byArgument);

    std::string identity;
    // The revision catalog sits at storage/reg/revision on the home endpoint, and identity gets
    // that endpoint's Guid.
    Touch(*layout.GetRevisionCatalog(identity), "r");
    EXPECT_EQ(identity, "home-1");
    // A second call resolves again rather than reusing the first endpoint.
    layout.GetRevisionCatalog(identity);
    EXPECT_EQ(identity, "home-2");  // the endpoint of this very call
    EXPECT_TRUE(fs::exists(scratch.Path() + "/storage/reg/revision/r"));
    Touch(*layout.GetBackupRegisterCatalog(), "slice");
    EXPECT_TRUE(fs::exists(scratch.Path() + "/storage/reg/slice"));
    Touch(*layout.GetStatusCatalog(), "s");
    EXPECT_TRUE(fs::exists(scratch.Path() + "/status/s"));
    // With an argument the cabinets catalog is resolved by byArgument alone, and the cabinets
    // resolver is not asked.
    TouchPath(*layout.GetCabinetsCatalog("cab-7"), "c");
    EXPECT_EQ(byArgument->lastArgument, "cab-7");
    EXPECT_EQ(cabinets->calls, 0);
    // Without an argument the cabinets resolver is called with no argument, and the folder is
    // storage/cabs.
    TouchPath(*layout.GetCabinetsCatalog(), "c2");
    EXPECT_EQ(cabinets->lastArgument, "(none)");
    EXPECT_TRUE(fs::exists(scratch.Path() + "/storage/cabs/c2"));
    TouchPath(*layout.GetCommonCabinetsCatalog(), "w");
    EXPECT_TRUE(fs::exists(scratch.Path() + "/storage/Win/cabs/w"));

    // With null resolvers a getter hits an assertion on endpointResolver, which the recorder
    // captures, and then throws Exception.
    AccountStorageLayout withoutResolvers(factory, nullptr, nullptr, nullptr);
    testsupport::AssertionRecorder assertions;
    EXPECT_THROW(withoutResolvers.GetStatusCatalog(), Exception);
    EXPECT_EQ(assertions.Expressions(), std::vector<std::string>{"endpointResolver"});
    EXPECT_THROW(withoutResolvers.GetCabinetsCatalog(), Exception);
}

TEST(StorageLayouts, CommonLayoutFoldersAndTheOnesItDoesNotHave) {
    testsupport::TempFolder scratch;
    LocalCatalogsFactory factory(LocalCatalogsFactory::FileSystem, 0);
    CommonStorageLayout layout(factory, scratch.Path());
    // The common layout has no packages, status or dumps folders and returns null for them rather
    // than throwing.
    EXPECT_EQ(layout.GetPackagesCatalog(), nullptr);
    EXPECT_EQ(layout.GetStatusCatalog(), nullptr);
    EXPECT_EQ(layout.GetDumpsCatalog(), nullptr);
    std::string identity;
    Touch(*layout.GetRevisionCatalog(identity), "7");
    // Here identity is the root path itself, not an endpoint Guid.
    EXPECT_EQ(identity, scratch.Path());
    EXPECT_TRUE(fs::exists(scratch.Path() + "/reg/revision/7"));
    Touch(*layout.GetDashboardsCatalog(), "d");
    EXPECT_TRUE(fs::exists(scratch.Path() + "/config/d"));
    Touch(*layout.GetSkinningCatalog(), "k");
    EXPECT_TRUE(fs::exists(scratch.Path() + "/k"));
    // The cabinet argument is ignored, and the catalog is always the cabs folder.
    TouchPath(*layout.GetCabinetsCatalog("ignored"), "c");
    EXPECT_TRUE(fs::exists(scratch.Path() + "/cabs/c"));
    Touch(*layout.GetCommonBackupRegisterCatalog(), "s");
    EXPECT_TRUE(fs::exists(scratch.Path() + "/common_reg/s"));
}

TEST(StorageLayouts, NullLayoutGivesNewEmptyCatalogs) {
    NullStorageLayout layout;
    std::string identity = "x";
    auto revision = layout.GetRevisionCatalog(identity);
    // Identity is cleared to empty.
    EXPECT_EQ(identity, "");
    EXPECT_TRUE(revision->List().empty());
    // Each call gives a new catalog, so two calls never compare equal.
    EXPECT_NE(layout.GetBackupRegisterCatalog(), layout.GetBackupRegisterCatalog());
    EXPECT_TRUE(layout.GetCabinetsCatalog()->List(SharedPath()).empty());
    EXPECT_FALSE(layout.GetConfigCatalog()->FileExists("a"));
}

TEST(ListCacheCatalogs, RecordingWritesOneLinePerListedFile) {
    testsupport::TempFolder scratch;
    fs::create_directories(scratch.File("reg/sub"));
    WriteBytes(scratch.File("reg/a"), ByteVector(3, 1));
    WriteBytes(scratch.File("reg/b"), ByteVector(5, 1));
    // The folder holds files a and b and a subfolder sub.
    auto behind = std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(scratch.File("reg"));
    auto cache = std::make_shared<ListCacheCatalogBase::Cache>(scratch.File("cache/list.txt"));
    {
        RecordingListCacheCatalog recording(behind, cache);
        // Two entries are listed, so the subfolder sub is not among them.
        EXPECT_EQ(recording.List().size(), 2u);
    }
    std::ifstream in(scratch.File("cache/list.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    std::sort(lines.begin(), lines.end());  // listing order is the folder's
    // Each line is the file size, a tab and the name, so a's line begins "3\t".
    EXPECT_NE(lines[0].find("\ta"), std::string::npos);
    EXPECT_EQ(lines[0].substr(0, 2), "3\t");
    // After listing, the cache also answers by name.
    EXPECT_TRUE(cache->Contains("b"));
}

TEST(ListCacheCatalogs, RefusedOperationsNameThemselves) {
    auto behind = std::make_shared<SynchronizationLegacy::NullCatalog>();
    auto cache = std::make_shared<ListCacheCatalogBase::Cache>("/nonexistent/never-written");
    RecordingListCacheCatalog recording(behind, cache);
    // Each refusal must carry code 106. The helper returns the message, or "(no failure)" if
    // nothing is thrown.
    const auto textOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), 106);
            return std::string(failure.what());
        }
        return std::string("(no failure)");
    };
    EXPECT_EQ(textOf([&] { recording.Ascend(); }), "Unexpected usage of ListCacheCatalogBase::Ascend");
    EXPECT_EQ(textOf([&] { recording.Descend("x", true); }), "Unexpected usage of ListCacheCatalogBase::Descend on x");
    EXPECT_EQ(textOf([&] { recording.GetFileInfo("f", *std::make_unique<FileInfo>()); }),
              "Unexpected usage of ListCacheCatalogBase::GetFileInfo on f");
    // RenameMarker is accepted, unlike the navigation and file-info calls.
    EXPECT_EQ(textOf([&] { recording.RenameMarker("a", "b"); }), "(no failure)");
}

TEST(ListCacheCatalogs, CheatingServesCachedNamesAndRemovesOnlyOnce) {
    testsupport::TempFolder scratch;
    WriteBytes(scratch.File("a"), ByteVector(3, 1));
    WriteBytes(scratch.File("b"), ByteVector(3, 1));
    auto behind = std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(scratch.Path());
    auto cache = std::make_shared<ListCacheCatalogBase::Cache>(scratch.File("never"));
    FileInfo cached;
    cached.Name = "a";
    cache->SetList({cached});
    // The cache is preset with a single entry named a before the cheating catalog is made.
    CheatingListCacheCatalog cheating(behind, cache, true);
    EXPECT_EQ(cheating.List().size(), 4u);  // a, b, never (the cache file) and the cached a
    EXPECT_EQ(cheating.List().size(), 1u);  // the first listing removed what it listed
    EXPECT_TRUE(cheating.FileExists("a"));
    cheating.RemoveFile("a");  // cached: the catalog behind is not asked
    DataStreamPtr stream = cheating.CreateFileReader("a");
    // A reader on a cached name can be closed, but any other stream call throws and names the
    // stream class and the file.
    EXPECT_NO_THROW(stream->Close());
    try {
        stream->GetName();
        FAIL();
    } catch (const Exception& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Unexpected usage of `anonymous-namespace'::StreamToCheatRemoteBackupRegisterSliceManipulator::"
                  "GetName on a");
    }
}

TEST(ListCacheCatalogs, ConstructionAndDestructionTouchNothing) {
    testsupport::TempFolder scratch;
    auto behind = std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(scratch.Path());
    auto cache = std::make_shared<ListCacheCatalogBase::Cache>(scratch.File("cache"));
    // Weak pointers observe whether the catalogs keep the shared objects alive.
    std::weak_ptr<SynchronizationLegacy::ICatalog> weakBehind = behind;
    std::weak_ptr<ListCacheCatalogBase::Cache> weakCache = cache;
    auto recording = std::make_shared<RecordingListCacheCatalog>(behind, cache);
    auto serving = std::make_shared<CheatingListCacheCatalog>(behind, cache, true);
    WriteBytes(scratch.File("kept"), ByteVector(1, 1));
    behind.reset();
    cache.reset();
    // After the test drops its own pointers, the catalogs still hold the catalog behind.
    EXPECT_FALSE(weakBehind.expired());
    recording.reset();
    serving.reset();
    // Once both catalogs are gone nothing else holds the two shared objects.
    EXPECT_TRUE(weakBehind.expired());
    EXPECT_TRUE(weakCache.expired());
    // Neither construction nor destruction writes the cache file or removes files from the folder
    // behind.
    EXPECT_FALSE(fs::exists(scratch.File("cache")));
    EXPECT_TRUE(fs::exists(scratch.File("kept")));
}
