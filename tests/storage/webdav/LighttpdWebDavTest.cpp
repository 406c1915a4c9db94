// The WebDAV catalog against Debian's lighttpd with its WebDAV module: a
// server that refuses a PUT into a missing folder with 409 (nginx's strict
// tree answers 500) and writes its PROPFIND replies in its own dialect.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/CatalogRetries.h"
#include "tests/storage/catalog/CatalogBehaviourTable.h"
#include "tests/storage/webdav/WebDavTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

using namespace catalogtest;
using namespace webdavtest;

// lighttpd in the foreground on a private loopback port with a private
// configuration and document root; killed by its process id with the fixture.
class LighttpdPeer {
public:
    // Any failure while starting is caught and stored in failure, so each test reports it through
    // its ASSERT rather than through a throw from the shared static.
    LighttpdPeer() {
        nettest::EnsureCurl();
        // The document root must exist before lighttpd starts, because the configuration points at
        // it.
        std::filesystem::create_directories(Root());
        try {
            nettest::StartedPeer started = nettest::StartPeerOnFreshPorts(1, [&](const std::vector<int>& ports) {
                std::ofstream(m_folder.File("lighttpd.conf"))
                    << "server.modules = (\"mod_webdav\")\n"
                    << "server.document-root = \"" << Root() << "\"\n"
                    << "server.bind = \"127.0.0.1\"\n"
                    << "server.port = " << ports[0] << "\n"
                    << "server.errorlog = \"" << m_folder.File("error.log") << "\"\n"
                    << "server.upload-dirs = (\"" << m_folder.Path() << "\")\n"
                    << "webdav.activate = \"enable\"\n"
                    << "webdav.is-readonly = \"disable\"\n";
                // -D keeps lighttpd in the foreground so its process can be held and stopped; -f
                // names the private configuration, and console output goes to console.log.
                return nettest::PeerCommand{{"/usr/sbin/lighttpd", "-D", "-f", m_folder.File("lighttpd.conf")},
                                            m_folder.File("console.log")};
            });
            // port and ready are set only after a successful start, so ready stays false whenever
            // failure holds a message.
            m_process = std::move(started.process);
            port = started.ports[0];
            ready = true;
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }

    std::string Root() const { return m_folder.File("www"); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    int port = 0;
    bool ready = false;
    std::string failure;  // why it did not start

private:
    // Declared before m_process, so m_process is destroyed first and m_folder is deleted only
    // after that.
    testsupport::TempFolder m_folder;
    std::unique_ptr<nettest::PeerProcess> m_process;
};

// A function-local static, so one server is started on first use and shared by every test in the
// process.
LighttpdPeer& SharedLighttpd() {
    static LighttpdPeer peer;
    return peer;
}

// Each call returns the next name (/run-1, /run-2, …) and creates that folder, so cases never see
// each other's files.
std::string LighttpdFreshFolder() {
    static int counter = 0;
    const std::string folder = "/run-" + std::to_string(++counter);
    std::filesystem::create_directories(SharedLighttpd().Root() + folder);
    return folder;
}

// Ends every entry with a newline, so the searches below for text ending in "\n" match whole log
// lines.
std::string LighttpdJoined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += text + "\n";
    return all;
}

// Creating the writer, the transfer and the close are each retried up to 20 times; the refused PUT
// and its resend must happen inside this.
void LighttpdWrite(ICatalog& catalog, const SharedPath& path, const std::vector<uint8_t>& data) {
    const DataStreamPtr writer = CreateFileWriterWithRetries(catalog, path, 20);
    TransferWithRetries(std::make_shared<VectorReadStream>("source", data), writer,
                        OptionalByteCount(static_cast<int64_t>(data.size())), 20);
    CloseStreamWithRetries(writer, 20);
}

TEST(LighttpdWebDavTest, PutIntoAMissingFolderCreatesItAndIsSentOnceMore) {
    ASSERT_TRUE(SharedLighttpd().ready) << "lighttpd did not start (scripts/bootstrap --test installs it): "
                                        << SharedLighttpd().failure;
    struct Case {
        const char* name;
        SharedPath path;
        size_t size;
    };
    // One missing level and two; a body small enough to go in one piece and one
    // large enough for curl to wait for the server's consent.
    const std::vector<Case> cases = {
        {"small, one level", "x/f.bin", 100},
        {"small, two levels", "x/y/f.bin", 100},
        {"large, two levels", "x/y/f.bin", 3000000},
    };
    for (const Case& c : cases) {
        const std::string folder = LighttpdFreshFolder();
        // The recorder keeps one text line per request, which the checks below search in order.
        RecordedWebDav dav = MakeRecordedWebDav(SharedLighttpd().Url(folder));
        const std::vector<uint8_t> data = Pattern(c.size);
        LighttpdWrite(*dav.catalog, c.path, data);

        // The body is first PUT to a temporary path and then moved to its final name, so the
        // refused PUT names the temporary path.
        const std::string temporary = folder + "/" + TemporaryUploadPath(c.path).String();
        const std::string log = LighttpdJoined(dav.recorder->requests);
        // For the 100-byte cases this is "PUT <temporary> Content-Length=100 : 409".
        const std::string refused = "PUT " + temporary + " Content-Length=" + std::to_string(c.size) + " : 409\n";
        const std::string accepted = "PUT " + temporary + " Content-Length=" + std::to_string(c.size) + " : 201\n";
        const size_t refusal = log.find(refused);
        // For "x/y/f.bin" the parent is "x/y", so this looks for "MKCOL <folder>/x/y/ : 201"; only
        // the direct parent is checked.
        const size_t parent = log.find("MKCOL " + folder + "/" + c.path.Parent().String() + "/ : 201\n");
        const size_t success = log.find(accepted);
        ASSERT_NE(refusal, std::string::npos) << c.name << "\n" << log;
        ASSERT_NE(parent, std::string::npos) << c.name << "\n" << log;
        ASSERT_NE(success, std::string::npos) << c.name << "\n" << log;
        // The refusal, the parent's creation and the accepted PUT must appear in this order.
        EXPECT_LT(refusal, parent) << c.name;
        EXPECT_LT(parent, success) << c.name;
        // The PUT is sent again once, not retried without end.
        EXPECT_EQ(log.find(refused, refusal + 1), std::string::npos) << c.name << "\n" << log;
        EXPECT_NE(log.find("MOVE " + temporary + " -> " + folder + "/" + c.path.String() + " Overwrite=T : 201\n"),
                  std::string::npos)
            << c.name << "\n" << log;

        const std::string local = SharedLighttpd().Root() + folder + "/" + c.path.String();
        EXPECT_EQ(testsupport::ReadTextFile(local), std::string(data.begin(), data.end())) << c.name;
        // After the MOVE the temporary file must be gone from the server's root.
        EXPECT_FALSE(std::filesystem::exists(SharedLighttpd().Root() + temporary)) << c.name;
    }
}

TEST(LighttpdWebDavTest, BehavesAsEveryCatalog) {
    ASSERT_TRUE(SharedLighttpd().ready) << SharedLighttpd().failure;
    // Maps the behaviour named by the key to the result "half" expected from this server.
    const std::map<std::string, std::string> differences = {{"writer closed without end of transfer", "half"}};
    // Declared outside the lambda so that each subject stays alive until the next call replaces
    // it.
    WebDavSubject current;
    // Each call gets a fresh folder, and the same catalog is returned as both members of the pair.
    RunBehaviourTable("Lighttpd", [&] {
        current = MakeWebDav({SharedLighttpd().Url(LighttpdFreshFolder())});
        return std::make_pair(std::shared_ptr<ICatalog>(current.catalog), std::shared_ptr<ICatalog>(current.catalog));
    }, false, differences);
}

}  // namespace
