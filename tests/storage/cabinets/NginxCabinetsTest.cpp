// Cabinets uploaded to and read from nginx with WebDAV.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>

#include "storage/backupregister/RevisionMarkers.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/cabinets/CabinetSynchronizer.h"
#include "storage/cabinets/CabinetValidatingCatalog.h"
#include "storage/catalog/MemoryStreamFactories.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "tests/storage/webdav/WebDavTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

// Gives the synchronizer its catalogs: each CreateCatalog call builds a new WebDAV catalog on the
// shared nginx server for the stored folder and credentials, and keeps only that result's catalog
// member.
class NginxCatalogSource : public ICabinetCatalogSource {
public:
    NginxCatalogSource(std::string folder, std::string user, std::string password)
        : m_folder(std::move(folder)), m_user(std::move(user)), m_password(std::move(password)) {}
    CatalogPtr CreateCatalog() override {
        return webdavtest::MakeWebDav({webdavtest::HttpBase(m_folder)}, m_user, m_password).catalog;
    }

private:
    // The tests pass an empty user and password for an open folder, and a non-matching pair for
    // the secure one.
    std::string m_folder, m_user, m_password;
};

// Several uploads may report at the same time, so committed is atomic and refusal codes are
// appended only under the mutex.
class CountingListener : public CabinetSynchronizationListener {
public:
    void OnCabinetCommitted(const CabinetInfo&) override { ++committed; }
    void OnCabinetRefused(const CabinetInfo&, int32_t code, const std::string&) override {
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(code);
    }
    std::atomic<int> committed{0};
    std::mutex mutex;
    std::vector<int32_t> codes;
};

// The id alone sets the cabinet's path through GetCabinetPath, so equal ids always map to the same
// file on the server.
CabinetInfo NginxCabinet(int32_t id) {
    CabinetInfo cabinet{OptionalValue<int32_t>(id)};
    cabinet.BlockType = BlockType::NonBlockable;
    return cabinet;
}

// Function-local static, built once and shared by every upload and comparison: a 300000-byte block
// of 'q' followed by a four-byte block.
const std::string& NginxCabinetBytes() {
    static const std::string bytes = CabinetFixtureWriter().Block(std::string(300000, 'q')).Block("tail").Bytes();
    return bytes;
}

TEST(NginxCabinets, SynchronizerUploadsIntoWebDav) {
    const std::string folder = webdavtest::SharedNginx::FreshFolder("files");
    TransferCallbackHolder holder(std::make_shared<NginxCatalogSource>(folder, "", ""));
    auto listener = std::make_shared<CountingListener>();
    {
        // The synchronizer lives in its own scope, so its destructor has run before the counts and
        // the files are checked.
        CabinetSynchronizer synchronizer(&holder, nullptr, 4, "nginx");
        for (int32_t id = 1; id <= 12; ++id) {
            // Ids 700, 1400, ... up to 8400 give twelve distinct cabinets, each read from its own
            // memory stream over the same bytes.
            synchronizer.SynchronizeCabinet(NginxCabinet(id * 700), MakeMemoryReadStream(NginxCabinetBytes()),
                                            listener);
        }
        synchronizer.WaitForCompletion();
    }
    EXPECT_EQ(listener->committed, 12);
    // The files are read straight from nginx's root on disk, so the check does not go through the
    // WebDAV read path.
    const std::string onDisk = webdavtest::SharedNginx::Root() + folder;
    for (int32_t id = 1; id <= 12; ++id) {
        EXPECT_EQ(testsupport::ReadTextFile(onDisk + "/" + GetCabinetPath(NginxCabinet(id * 700))),
                  NginxCabinetBytes());
    }
}

TEST(NginxCabinets, WrongPasswordFailsFast) {
    const std::string folder = webdavtest::SharedNginx::FreshFolder("secure");
    TransferCallbackHolder holder(std::make_shared<NginxCatalogSource>(folder, "nobody", "wrong"));
    auto listener = std::make_shared<CountingListener>();
    CabinetSynchronizer synchronizer(&holder, nullptr, 1, "nginx");
    synchronizer.SynchronizeCabinet(NginxCabinet(1), MakeMemoryReadStream(NginxCabinetBytes()), listener);
    // WaitForCompletion runs on another thread, so a hang shows as a timeout after 90 seconds
    // instead of blocking the test. The lambda returns the CriticalOperationException's code, or 0
    // if waiting ends without one.
    auto waited = std::async(std::launch::async, [&] {
        try {
            synchronizer.WaitForCompletion();
        } catch (const CriticalOperationException& failure) {
            return failure.Code();
        }
        return 0;
    });
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(90)), std::future_status::ready);
    EXPECT_EQ(waited.get(), 241);
    EXPECT_EQ(listener->committed, 0);
}

TEST(NginxCabinets, ValidatingCatalogOverWebDav) {
    const std::string folder = webdavtest::SharedNginx::FreshFolder("files");
    const std::string onDisk = webdavtest::SharedNginx::Root() + folder;
    const std::string good = GetCabinetPath(NginxCabinet(1));
    const std::string bad = GetCabinetPath(NginxCabinet(2));
    std::filesystem::create_directories(std::filesystem::path(onDisk + "/" + good).parent_path());
    std::ofstream(onDisk + "/" + good, std::ios::binary) << NginxCabinetBytes();
    std::string damaged = NginxCabinetBytes();
    // Flipping one bit at offset 5000, inside the large block, keeps the size the same, so only a
    // check of the content can catch it.
    damaged[5000] ^= 1;
    std::ofstream(onDisk + "/" + bad, std::ios::binary) << damaged;

    CabinetValidatingCatalog catalog(NginxCatalogSource(folder, "", "").CreateCatalog(), "acme", "", false, 3);
    std::string read;
    TransferWithRetries(catalog.CreateFileReader(SharedPath(good)), MakeBufferWriteStream(read), OptionalByteCount(), 0);
    EXPECT_EQ(read, NginxCabinetBytes());
    try {
        // The damaged cabinet must be refused when its reader is created, before any byte is
        // transferred.
        catalog.CreateFileReader(SharedPath(bad));
        FAIL() << "no exception";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 519);
    }
}

}  // namespace
