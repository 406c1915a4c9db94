/*
 * Checks the catalog factories from endpoint to working catalog: URLs built per host, the catalog
 * type chosen for each family, and WebDAV catalogs against a shared local nginx peer and its test
 * PKI. It also covers local and memory catalogs, network share catalogs and the remote address
 * picker. A factory built with 1 must refuse changes with code 215; one built with 0 must allow
 * them. Process-wide state carries across cases: warnings already logged, the memory tree, the
 * share connection registry and the connector stub.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/Exception.h"
#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/InterruptibleCatalog.h"
#include "storage/catalog/ReadOnlyCatalog.h"
#include "storage/factories/BuildRemoteUrls.h"
#include "storage/factories/LocalCatalogsFactory.h"
#include "storage/factories/NetworkShareCatalog.h"
#include "storage/factories/RemoteAddressPicker.h"
#include "storage/factories/RemoteCatalogsFactory.h"
#include "tests/storage/catalog/CatalogTestSupport.h"
#include "tests/storage/webdav/WebDavTestSupport.h"
#include "tests/support/TextFile.h"
#include "tests/support/ErrorText.h"

namespace {

using namespace catalogtest;
using webdavtest::SharedNginx;

// Fills only family, address and path; user, password and pin keep their defaults unless a test
// sets them.
StorageNodeEndpoint Endpoint(const std::string& family, const std::string& host, const std::string& port,
                             const std::string& path) {
    StorageNodeEndpoint endpoint;
    endpoint.Family = family;
    endpoint.Address = NetworkAddress(host, port);
    endpoint.Path = path;
    return endpoint;
}

TEST(CatalogFactoriesTest, BaseUrlsPerHost) {
    struct Case {
        std::string scheme, hosts, port, path;
        std::vector<std::string> urls;
    };
    const std::vector<Case> cases = {
        {"https://", "node1", "443", "dav", {"https://node1:443/dav"}},
        {"https://", "node1/x;node2", "443", "dav", {"https://node1:443/xdav", "https://node2:443/dav"}},
        {"http://", "a;b", "8080", "", {"http://a:8080/", "http://b:8080/"}},
        {"http://", "a;", "80", "", {"http://a:80/", "http://:80/"}},
        {"http://", "a;;b", "80", "/p", {"http://a:80//p", "http://:80//p", "http://b:80//p"}},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildRemoteUrls(c.scheme, c.hosts, c.port, c.path), c.urls) << c.hosts;
}

TEST(CatalogFactoriesTest, FamiliesGiveTheirCatalogs) {
    RemoteCatalogsFactory factory(0);
    testsupport::TempFolder folder;
    struct Case {
        std::string family;
        std::string host;
        std::string expected;
    };
    // Family names match in any case. FS picks a share catalog for a "//server/share" host and a
    // local one for a plain folder or a "\\\\?\\C:" path. Unknown families give two different 105
    // messages.
    const std::vector<Case> cases = {
        {"webdavns", "node", "interruptible"},
        {"WebDav", "node", "interruptible"},
        {"WEBDAVS", "node", "interruptible"},
        {"fs", folder.Path(), "local"},
        {"FS", "//server/share", "share"},
        {"FS", "\\\\?\\C:\\data", "local"},
        {"azure", "node", "105 Unsupported remote catalog family azure"},
        {"SMB", "node", "105 Invalid RemoteCatalogFamily SMB"},
    };
    for (const Case& c : cases) {
        std::string kind;
        const std::string outcome = testsupport::ErrorCodeText<Exception>(
            [&] {
                const CatalogPtr catalog = factory.CreateCatalog(Endpoint(c.family, c.host, "80", "x"));
                ASSERT_TRUE(catalog);
                // InterruptibleCatalog is tried first, and the chain stops at the first type that
                // matches.
                kind = dynamic_cast<InterruptibleCatalog*>(catalog.get())        ? "interruptible"
                       : dynamic_cast<NetworkShareCatalog*>(catalog.get())       ? "share"
                       : dynamic_cast<CrashProofLocalFileSystem*>(catalog.get()) ? "local"
                                                                                 : "other";
            },
            "ok");
        // Compares the kind when nothing threw, and the error text otherwise.
        EXPECT_EQ(outcome == "ok" ? kind : outcome, c.expected) << c.family << " " << c.host;
    }
}

TEST(CatalogFactoriesTest, WebDavEndpointsReachTheServerAndReadOnlyRefusesChanges) {
    nettest::NginxPeer& nginx = SharedNginx::Peer();
    const std::string folder = SharedNginx::FreshFolder("files");
    RemoteCatalogsFactory writable(0);
    // One host of two is dead: the retries go to the other one.
    const std::string deadPort = std::to_string(FreeLoopbackPort());
    // Plain-HTTP WebDAV at the peer, in a fresh folder under its root, so the written file can be
    // checked on disk.
    StorageNodeEndpoint endpoint = Endpoint("WEBDAV", "localhost", std::to_string(nginx.http), folder);
    const CatalogPtr catalog = writable.CreateCatalog(endpoint);
    WriteFile(*catalog, "a/f.bin", Bytes("via factory"));
    EXPECT_EQ(testsupport::ReadTextFile(SharedNginx::Root() + folder + "/a/f.bin"), "via factory");

    // Built with 1, the factory hands out catalogs that can still read but refuse changes.
    RemoteCatalogsFactory readOnly(1);
    const CatalogPtr reader = readOnly.CreateCatalog(endpoint);
    EXPECT_EQ(Names(reader->List("a")), std::vector<std::string>{"f.bin"});
    EXPECT_EQ(testsupport::ErrorCodeText<Exception>([&] { reader->CreateFolder("b"); }, "ok"),
              "215 CreateFolder method failed: mode is read-only.");
    // The refusal is also a SynchronizationException.
    EXPECT_THROW(reader->CreateFolder("b"), SynchronizationException);
    EXPECT_FALSE(std::filesystem::exists(SharedNginx::Root() + folder + "/b"));

    // Settings changed after the catalog was made reach its next request.
    writable.SetProxySettings(ProxySettings{ProxyType::HTTP, "", "", "127.0.0.1", std::stoi(deadPort)});
    EXPECT_THROW(catalog->List("a"), NoConnectionException);
    writable.SetProxySettings(ProxySettings());
    EXPECT_EQ(Names(catalog->List("a")), std::vector<std::string>{"f.bin"});
}

TEST(CatalogFactoriesTest, NavigableCatalogsStartAtTheEndpointsPath) {
    const std::string folder = SharedNginx::FreshFolder("files");
    std::filesystem::create_directories(SharedNginx::Root() + folder + "/p/q");
    std::ofstream(SharedNginx::Root() + folder + "/p/q/r.txt") << "r";
    RemoteCatalogsFactory factory(1);
    // Legacy catalogs are navigable: this one starts in the endpoint path's "p" folder, so
    // descending into "q" reaches r.txt.
    const auto dav = factory.CreateLegacyCatalog(
        Endpoint("webdav", "localhost", std::to_string(SharedNginx::Peer().http), folder + "/p"));
    dav->Descend("q", false);
    EXPECT_EQ(Names(dav->List()), std::vector<std::string>{"r.txt"});
    EXPECT_EQ(testsupport::ErrorCodeText<Exception>([&] { dav->CreateFolder("x"); }, "ok"),
              "215 CreateFolder method failed: mode is read-only.");

    testsupport::TempFolder local;
    // For FS the host is the local root and the path "a/b" lies under it; creating a marker there
    // also creates the missing a/b folders.
    const auto fs = RemoteCatalogsFactory(0).CreateLegacyCatalog(Endpoint("FS", local.Path(), "", "a/b"));
    fs->CreateMarker("m");
    EXPECT_TRUE(std::filesystem::exists(local.File("a/b/m")));
    EXPECT_EQ(
        testsupport::ErrorCodeText<Exception>(
            [&] { RemoteCatalogsFactory(0).CreateLegacyCatalog(Endpoint("AZURE", "h", "", "")); }, "ok"),
        "105 Unsupported remote catalog family AZURE");
}

TEST(CatalogFactoriesTest, SecureEndpointsVerifyChainHostAndPin) {
    const std::string folder = SharedNginx::FreshFolder("files");
    std::filesystem::create_directories(SharedNginx::Root() + folder);
    std::ofstream(SharedNginx::Root() + folder + "/s.txt") << "s";
    const nettest::TestPki& pki = SharedNginx::Pki();
    // Each call builds a new factory, optionally trusting the test CA, and sets the pin. It
    // returns "ok" only when the listing is exactly s.txt, and the failure text otherwise.
    const auto list = [&](int port, bool trustCa, const std::string& pin) {
        RemoteCatalogsFactory factory(1);
        if (trustCa) factory.SetApplicationIdentity(pki.CaPem(), "");
        StorageNodeEndpoint endpoint = Endpoint("WEBDAVS", "localhost", std::to_string(port), folder);
        endpoint.CertificatePin = pin;
        return testsupport::ErrorCodeText<Exception>(
            [&] {
                if (Names(factory.CreateCatalog(endpoint)->List("")) != std::vector<std::string>{"s.txt"}) {
                    throw Exception("wrong listing", 1);
                }
            },
            "ok");
    };
    nettest::NginxPeer& nginx = SharedNginx::Peer();
    EXPECT_EQ(list(nginx.https, true, ""), "ok");
    // Without the test CA, the server chain is not trusted and the listing fails.
    EXPECT_NE(list(nginx.https, false, ""), "ok");
    EXPECT_EQ(list(nginx.https, true, PublicKeyPem(pki.serverKey.get())), "ok");
    // A pin of another key fails even with a trusted chain.
    EXPECT_NE(list(nginx.https, true, PublicKeyPem(pki.clientKey.get())), "ok");
    // A pin never excuses a certificate for another host.
    EXPECT_NE(list(nginx.wrongHost, true, PublicKeyPem(pki.serverKey.get())), "ok");
}

TEST(CatalogFactoriesTest, CredentialsOverPlainHttpAreWarnedOfOnce) {
    struct Case {
        std::string family, host, user;
        size_t warnings;
    };
    // Two hosts in one catalog still give a single warning, while loopback hosts, HTTPS and an
    // empty user give none. The last case repeats the first, so it relies on the first having
    // already run in this process.
    const std::vector<Case> cases = {
        {"WEBDAV", "node.example;other.example", "alice", 1},
        {"WEBDAV", "localhost;127.0.0.1", "alice", 0},
        {"WEBDAVS", "node.example", "alice", 0},
        {"WEBDAV", "node.example", "", 0},
        // A second catalog for the same address and user: warned of already.
        {"WEBDAV", "node.example;other.example", "alice", 0},
    };
    for (const Case& c : cases) {
        nettest::LoggerCapture capture(DefaultLogger());
        StorageNodeEndpoint endpoint = Endpoint(c.family, c.host, "80", "/dav");
        endpoint.User = c.user;
        endpoint.Password = "pa55word";
        // The catalog is dropped at once, because the warning comes from creating it.
        RemoteCatalogsFactory(0).CreateCatalog(endpoint);
        size_t warnings = 0;
        for (const std::string& text : capture.Texts()) {
            warnings += text.find("sent without encryption") != std::string::npos;
            // The password must never reach the log.
            EXPECT_EQ(text.find("pa55word"), std::string::npos) << text;
        }
        EXPECT_EQ(warnings, c.warnings) << c.family << " " << c.host;
    }
}

TEST(CatalogFactoriesTest, LocalFamilies) {
    LocalCatalogsFactory a(LocalCatalogsFactory::Memory, 0);
    // Memory catalogs with different roots are separate trees.
    const CatalogPtr first = a.CreateCatalog("factory-root-a");
    const CatalogPtr second = LocalCatalogsFactory(LocalCatalogsFactory::Memory, 0).CreateCatalog("factory-root-b");
    WriteFile(*first, "x", Bytes("1"));
    EXPECT_TRUE(first->FileExists("x"));
    EXPECT_FALSE(second->FileExists("x"));
    // One process-wide tree: another factory sees the same root.
    EXPECT_TRUE(LocalCatalogsFactory(LocalCatalogsFactory::Memory, 0).CreateCatalog("factory-root-a")->FileExists("x"));

    testsupport::TempFolder folder;
    const CatalogPtr readOnly = LocalCatalogsFactory(LocalCatalogsFactory::LocalFileSystem, 1).CreateCatalog(folder.Path());
    EXPECT_EQ(testsupport::ErrorCodeText<Exception>([&] { readOnly->CreateFolder("b"); }, "ok"),
              "215 CreateFolder method failed: mode is read-only.");
    // A read-only local catalog lists a missing folder as empty without creating it.
    EXPECT_TRUE(readOnly->List("missing").empty());
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
    // The Null family yields a catalog whose listing is empty.
    EXPECT_TRUE(LocalCatalogsFactory(LocalCatalogsFactory::Null, 0).CreateCatalog("")->List("").empty());
    EXPECT_TRUE(LocalCatalogsFactory(LocalCatalogsFactory::FileSystem, 0).CreateLegacyCatalog(folder.Path()));
}

TEST(CatalogFactoriesTest, ShareConnectionsAreSharedPerShareAndUser) {
    std::vector<std::string> connects;
    // The stub records each connection as share and user instead of connecting.
    NetworkShareCatalog::SetConnector([&](const std::string& share, const std::string& user, const std::string&) {
        connects.push_back(share + " as " + user);
    });
    testsupport::TempFolder share;
    std::filesystem::create_directories(share.File("one"));
    std::filesystem::create_directories(share.File("two"));
    const size_t before = NetworkShareConnectionRegistry::Size();
    {
        NetworkShareCatalog one(SharedPath(share.Path()) / "one", "u", "p", 0);
        NetworkShareCatalog two(SharedPath(share.Path()) / "two", "u", "p", 0);
        NetworkShareCatalog other(SharedPath(share.Path()) / "two", "v", "p", 0);
        // The same share root and user share one connection object, even for different subfolders;
        // another user gets a connection of its own.
        EXPECT_EQ(one.Connection(), two.Connection());
        EXPECT_NE(one.Connection(), other.Connection());
        FileInfo info;
        EXPECT_FALSE(one.GetFileInfo("nothing", info));
        // Neither construction nor GetFileInfo of a missing entry has connected yet.
        EXPECT_TRUE(connects.empty());
        one.CreateFolder("a");
        two.List("");
        other.List("");
        // Two connections, one per user: "two" reused the connection made for "one".
        ASSERT_EQ(connects.size(), 2u);
        EXPECT_EQ(NetworkShareConnectionRegistry::Size(), before + 2);
    }
    // Destroying the catalogs returns the registry to its size before the block.
    EXPECT_EQ(NetworkShareConnectionRegistry::Size(), before);
    EXPECT_TRUE(std::filesystem::is_directory(share.File("one/a")));
    // A server with no share part is refused at construction with code 105.
    EXPECT_EQ(testsupport::ErrorCodeText<Exception>([] { NetworkShareCatalog("//server", "", "", 0); }, "ok"),
              "105 \"//server\" is not a valid network share path.");
    // Restores the default connector.
    NetworkShareCatalog::SetConnector(nullptr);
    // Without the stub: credentials cannot be applied to a mounted folder.
    NetworkShareCatalog refused(SharedPath(share.Path()) / "one", "someone", "secret", 0);
    const std::string text = testsupport::ErrorCodeText<Exception>([&] { refused.List(""); }, "ok");
    EXPECT_NE(text.find("Failed to connect to share"), std::string::npos) << text;
    // The password must not appear in the failure text.
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
}

TEST(CatalogFactoriesTest, RemotePickerRefusesPrivateAddresses) {
    // After registration, CreateAddressPicker gives a RemoteAddressPicker.
    RegisterRemoteAddressPicker();
    const auto picker = CreateAddressPicker(false, 1, ProxySettings());
    ASSERT_NE(dynamic_cast<RemoteAddressPicker*>(picker.get()), nullptr);
    for (const char* list : {"10.1.2.3:443;192.168.0.9:443", "172.16.0.1,172.31.255.255", "10.0.0.1"}) {
        EXPECT_EQ(testsupport::ErrorCodeText<Exception>([&] { picker->Pick(list); }, "ok"),
                  "105 Unable to pick remote address: no addresses found")
            << list;
    }
    // Loopback is not one of the private ranges: a reachable loopback server is picked.
    const std::string https = std::to_string(SharedNginx::Peer().https);
    // The private entry is skipped, and the loopback one served by the peer is returned with its
    // port.
    const NetworkAddress picked = picker->Pick("10.0.0.1:443;127.0.0.1:" + https);
    EXPECT_EQ(picked.Host, "127.0.0.1");
    EXPECT_EQ(picked.Port, https);
}

}  // namespace
