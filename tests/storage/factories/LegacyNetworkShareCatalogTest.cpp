// The navigable network-share catalog: the navigable behaviour table over a
// mounted folder, one connection per share with the last credentials
// winning, and the local catalog's root guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "base/Exception.h"
#include "storage/catalog/ReadOnlyCatalog.h"
#include "storage/factories/LegacyNetworkShareCatalog.h"
#include "storage/factories/NetworkShareCatalog.h"
#include "storage/factories/RemoteCatalogsFactory.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/catalog/LegacyCatalogBehaviourTable.h"
#include "tests/support/ErrorText.h"

namespace {

using namespace catalogtest;
using ShareCatalog = SynchronizationLegacy::NetworkShareCatalog;

// Records every connect ("share user password"); refuses while `refuse` is set.
class ShareConnectRecorder {
public:
    ShareConnectRecorder() {
        ::NetworkShareCatalog::SetConnector([this](const std::string& share, const std::string& user,
                                                   const std::string& password) {
            if (refuse) throw Exception("Failed to connect to share '" + share + "': refused", 101);
            connects.push_back(share + " " + user + " " + password);
        });
    }
    ~ShareConnectRecorder() { ::NetworkShareCatalog::SetConnector(nullptr); }

    std::vector<std::string> connects;
    bool refuse = false;
};

// A share path has two parts ("//tmp/x"): the folders that stand for
// shares lie right below /tmp, whatever temporary folder the run has.
const std::filesystem::path kShareParent = "/tmp";

// "//tmp/x": the form of a share path, which here is a mounted folder.
std::string ShareRoot(const testsupport::TempFolder& folder) {
    return "/" + folder.Path();
}

TEST(LegacyNetworkShareCatalogTest, BehavesAsEveryNavigableCatalogThroughTheFactory) {
    ShareConnectRecorder recorder;
    StorageNodeEndpoint endpoint;
    endpoint.Family = "FS";
    for (const int32_t readOnly : {0, 1}) {
        RunLegacyBehaviourTable(
            readOnly ? "ReadOnlyShare" : "Share",
            [&] {
                auto folder = std::make_shared<testsupport::TempFolder>(kShareParent);
                endpoint.Address = NetworkAddress(ShareRoot(*folder), "");
                const SynchronizationLegacy::CatalogPtr writable =
                    RemoteCatalogsFactory(0).CreateLegacyCatalog(endpoint);
                EXPECT_NE(dynamic_cast<ShareCatalog*>(writable.get()), nullptr);
                const SynchronizationLegacy::CatalogPtr tested =
                    readOnly ? RemoteCatalogsFactory(1).CreateLegacyCatalog(endpoint) : writable;
                return std::make_pair(std::shared_ptr<void>(folder), std::make_pair(writable, tested));
            },
            readOnly == 1);
    }
    EXPECT_FALSE(recorder.connects.empty());
    EXPECT_EQ(ShareCatalog::RegisteredShares(), 0u);
}

TEST(LegacyNetworkShareCatalogTest, OneConnectionPerShareTheLastCredentialsWin) {
    ShareConnectRecorder recorder;
    testsupport::TempFolder share(kShareParent);
    std::filesystem::create_directories(share.File("one"));
    const std::string root = ShareRoot(share);
    std::string shouted = root;
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), [](unsigned char c) { return std::toupper(c); });
    const size_t before = ShareCatalog::RegisteredShares();
    {
        ShareCatalog first(root + "/one", "u", "p1");
        // Neither a look-up nor moving about connects.
        FileInfo info;
        EXPECT_FALSE(first.GetFileInfo("nothing", info));
        first.Descend("missing", true);
        first.Ascend();
        EXPECT_TRUE(recorder.connects.empty());
        first.List();
        first.List();
        const std::string connected = share.Path() + " u p1";
        EXPECT_EQ(recorder.connects, std::vector<std::string>{connected});

        // The same share in other letters, another password: the connection
        // is taken over and made again with the new password.
        ShareCatalog second(shouted + "/one", "u", "p2");
        EXPECT_EQ(first.Connection(), second.Connection());
        EXPECT_FALSE(first.Connection()->connected);
        first.List();
        ShareCatalog third(root + "/one", "u", "p2");
        third.List();
        EXPECT_EQ(recorder.connects, (std::vector<std::string>{connected, share.Path() + " u p2"}));
        EXPECT_EQ(ShareCatalog::RegisteredShares(), before + 1);
    }
    EXPECT_EQ(ShareCatalog::RegisteredShares(), before);
}

TEST(LegacyNetworkShareCatalogTest, FailuresAreToldAndNothingLeavesTheFolderAskedFor) {
    ShareConnectRecorder recorder;
    testsupport::TempFolder share(kShareParent);
    ShareCatalog catalog(ShareRoot(share), "", "");

    // A refused connection is told; the next operation tries again.
    recorder.refuse = true;
    EXPECT_EQ(testsupport::ErrorCodeText<Exception>([&] { catalog.CreateFolder("a"); }, "ok"),
              "101 Failed to connect to share '" + share.Path() + "': refused");
    EXPECT_FALSE(std::filesystem::exists(share.File("a")));
    recorder.refuse = false;
    catalog.CreateFolder("a");
    EXPECT_EQ(recorder.connects.size(), 1u);

    // A refused descent is told, not swallowed: the writes after it would
    // otherwise land in the folder above.
    catalog.Descend("a", false);
    for (const std::string name : {"..", ".", "", "b/c", "../x"}) {
        EXPECT_NE(testsupport::ErrorCodeText<Exception>([&] { catalog.Descend(name, true); }, "ok"), "ok")
            << name;
        EXPECT_NE(testsupport::ErrorCodeText<Exception>([&] { catalog.CreateMarker(name); }, "ok"), "ok")
            << name;
    }
    catalog.CreateMarker("m");
    EXPECT_TRUE(std::filesystem::exists(share.File("a/m")));
    catalog.Ascend();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(share.Path()), std::filesystem::directory_iterator()),
              1);

    EXPECT_EQ(testsupport::ErrorCodeText<Exception>([] { ShareCatalog("//server", "", ""); }, "ok"),
              "105 \"//server\" is not a valid network share path.");
    // Without the stub: credentials cannot be applied to a mounted folder,
    // and the password is never told.
    ::NetworkShareCatalog::SetConnector(nullptr);
    testsupport::TempFolder other(kShareParent);
    ShareCatalog refused(ShareRoot(other), "someone", "secret");
    const std::string text = testsupport::ErrorCodeText<Exception>([&] { refused.List(); }, "ok");
    EXPECT_NE(text.find("Failed to connect to share"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
}

}  // namespace
