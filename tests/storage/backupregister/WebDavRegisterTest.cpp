// A register committed into nginx with WebDAV and brought back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/backupregister/SliceGzip.h"
#include "storage/webdav/LegacyWebDavCatalog.h"
#include "tests/storage/backupregister/RegisterFixture.h"
#include "tests/storage/webdav/WebDavTestSupport.h"

using namespace backupregister_test;
namespace fs = std::filesystem;

namespace {

// A new WebDAV catalog on the register folder for every call.
class NginxRegisterSource : public ICatalogSource {
public:
    explicit NginxRegisterSource(std::string folder) : m_folder(std::move(folder)) {}
    // Each call builds a fresh WebDAV subject on the folder and descends into reg, so no
    // connection state carries over between calls.
    SynchronizationLegacy::CatalogPtr GetCatalog() override {
        webdavtest::WebDavSubject subject = webdavtest::MakeWebDav({webdavtest::HttpBase(m_folder)});
        auto catalog = std::make_shared<SynchronizationLegacy::WebDavCatalog>(subject.link);
        catalog->Descend("reg", true);
        return catalog;
    }

private:
    std::string m_folder;
};

struct NginxRegister {
    // Each test gets its own fresh folder on the shared nginx. onDisk is the same folder as nginx
    // stores it, for direct inspection.
    std::string folder = webdavtest::SharedNginx::FreshFolder("files");
    RegisterFixture f{std::make_shared<NginxRegisterSource>(folder)};
    std::string onDisk = webdavtest::SharedNginx::Root() + folder + "/reg";

    // Finds the first file that starts with component + "_" and contains text, or returns an empty
    // string if there is none.
    std::string Slice(const std::string& component, const std::string& text) const {
        for (const std::string& name : FilesIn(onDisk)) {
            if (name.rfind(component + "_", 0) == 0 && name.find(text) != std::string::npos) return name;
        }
        return std::string();
    }
};

}  // namespace

TEST(WebDavRegister, CommittedToNginxAndRestoredIntoEmptyAndStaleFolders) {
    NginxRegister n;
    n.f.Commit();
    // The commit leaves exactly eight slice files in the register folder.
    EXPECT_EQ(FilesIn(n.onDisk).size(), 8u);
    for (const std::string& name : FilesIn(n.onDisk)) {
        int exitCode = -1;
        // Every stored slice must be a complete gzip file, as checked by the system gzip tool.
        RunShell("gzip -t '" + n.onDisk + "/" + name + "' 2>&1", &exitCode);
        EXPECT_EQ(exitCode, 0) << name;
    }
    const std::string empty = n.f.scratch.File("empty");
    // Restore creates a target folder that does not exist yet.
    n.f.Restore(empty);
    EXPECT_EQ(ReadBytes(empty + "/AB.d"), n.f.ab);
    EXPECT_EQ(ReadBytes(empty + "/AB.e"), n.f.abMemo);
    EXPECT_EQ(ReadBytes(empty + "/CD.d"), n.f.cd);
    EXPECT_EQ(ReadBytes(empty + "/HO.d"), n.f.empty);

    const std::string stale = n.f.scratch.File("stale");
    fs::create_directories(stale);
    // The stale AB.d differs from the committed one in size and content, and restore must replace
    // it byte for byte.
    WriteBytes(stale + "/AB.d", MakeTableBytes(100, 30000, 65, 3));
    n.f.Restore(stale);
    EXPECT_EQ(ReadBytes(stale + "/AB.d"), n.f.ab);

    // A change commits again; the extra slice goes.
    n.f.ab = MakeTableBytes(100, 24000, 65, 4);
    n.f.WriteLocal("AB.d", n.f.ab);
    n.f.Commit();
    // 24000 records fit below the slice boundary at 24576 (0x6000), so the slice starting there
    // must be removed.
    EXPECT_TRUE(n.Slice("AB.d", "_00006000_").empty());
    const std::string again = n.f.scratch.File("again");
    n.f.Restore(again);
    EXPECT_EQ(ReadBytes(again + "/AB.d"), n.f.ab);
}

TEST(WebDavRegister, SliceWithWrongCrcOnNginxFailsTheDownload) {
    NginxRegister n;
    n.f.Commit();
    const ByteVector other = MakeTableBytes(100, 1, 65, 8);
    // The slice starting at 0x6000 gets one record taken from different bytes, gzipped, so its
    // contents no longer match the CRC in its name.
    WriteBytes(n.onDisk + "/" + n.Slice("AB.d", "_00006000_00006001_"), GzipSliceBytes(other.data() + 65, 100));
    const std::string stale = n.f.scratch.File("stale");
    fs::create_directories(stale);
    const ByteVector before = MakeTableBytes(100, 7);
    WriteBytes(stale + "/AB.d", before);
    // The CRC mismatch aborts the restore and leaves the local AB.d exactly as it was.
    EXPECT_THROW(n.f.Restore(stale), BackupRegisterSynchronizationException);
    EXPECT_EQ(ReadBytes(stale + "/AB.d"), before);
}
