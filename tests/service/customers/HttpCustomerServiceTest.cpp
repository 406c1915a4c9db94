/*
 * Runs the HTTP customer client against a Python responder process over TLS, checking what the
 * client sends and how it turns replies and transport failures into results or exceptions. One
 * responder serves the whole suite, started with a freshly generated CA and server certificate. It
 * reports its port through a file, and the tests rely on it logging each request as a JSON line
 * and taking queued replies from a folder. Each test's constructor empties that queue and the log,
 * so Bodies shows only the current test's requests, and QueueReply numbering starts again at 1000.
 */
#include "service/customers/HttpCustomerService.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>

#include "tests/net/NetTestSupport.h"
#include "tests/service/customers/CustomerTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

using namespace Tessarine;

// tests/fakes/customer_records_responder.py over TLS with a certificate of
// a test CA, for user "clerk"; one stand-in for the suite, its body log and
// reply queue emptied before each case.
class HttpCustomerServiceTest : public ::testing::Test {
protected:
    // Owns everything the suite shares. Tests hold references into it, so it must outlive every
    // test, which the suite-level setup and teardown ensure.
    struct Peer {
        Peer() {
            nettest::EnsureCurl();
            KeyPointer caKey = NewKey();
            // The first certificate is later handed to the client as its trusted identity. The
            // second is issued by it for the loopback IP, so a client trusting only the first can
            // verify a connection to 127.0.0.1.
            X509Pointer ca = NewCertificate({"Quindle Test CA", "", true}, caKey.get());
            KeyPointer serverKey = NewKey();
            X509Pointer server =
                NewCertificate({"127.0.0.1", "IP:127.0.0.1"}, serverKey.get(), ca.get(), caKey.get());
            // The key and certificate go into one PEM file inside the folder passed to the
            // responder as its last argument.
            std::ofstream(folder.File("server.pem")) << PrivateKeyPem(serverKey.get()) << CertificatePem(server.get());
            // The expected password goes into the shared folder next to the certificate rather
            // than onto the command line.
            std::ofstream(folder.File("password")) << password;
            trusted.first = CertificatePem(ca.get());
            const std::string portFile = folder.File("ports");
            process = std::make_unique<nettest::PeerProcess>(
                std::vector<std::string>{
                    "python3", std::string(QUINDLE_SOURCE_DIR) + "/tests/fakes/customer_records_responder.py",
                    folder.File("")},
                folder.File("responder.log"));
            // Polls every 20 ms for up to 60 seconds. If the ports file never appears, port stays
            // 0 and the URL names port 0, so tests fail on connecting instead of hanging here.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!std::filesystem::exists(portFile) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::ifstream ports(portFile);
            std::string role;
            int port = 0;
            // The file holds a role word before the port; the role is read only to skip past it.
            ports >> role >> port;
            url = "https://127.0.0.1:" + std::to_string(port) + "/xmlrpc.ashx";
        }

        testsupport::TempFolder folder;
        std::string password = "pa55:w\xc3\xb6rd";
        BrandingIdentityPair trusted;
        std::unique_ptr<nettest::PeerProcess> process;
        std::string url;
    };

    // Created once per suite and deleted in teardown, which destroys the process handle and
    // temporary folder the Peer owns.
    static void SetUpTestSuite() { s_peer = new Peer(); }
    static void TearDownTestSuite() {
        delete s_peer;
        s_peer = nullptr;
    }

    // Every member is a reference into s_peer, valid only between SetUpTestSuite and
    // TearDownTestSuite.
    HttpCustomerServiceTest()
        : m_folder(s_peer->folder), m_password(s_peer->password), m_trusted(s_peer->trusted), m_url(s_peer->url) {
        // Clearing the queue and the log before each test keeps replies queued by one test from
        // answering another test's requests.
        std::filesystem::remove_all(m_folder.File("queue"));
        std::filesystem::remove(m_folder.File("bodies.jsonl"));
    }

    // Every service built here trusts the test CA. The password is a parameter so that a test can
    // send a wrong one.
    std::unique_ptr<ICustomerService> Service(const std::string& password) const {
        return std::make_unique<TessarineClient>(m_url, "clerk", password, m_trusted);
    }

    // The next reply of the stand-in, whatever the request.
    void QueueReply(int status, const std::string& reason, const std::string& body) {
        std::filesystem::create_directories(m_folder.File("queue"));
        Json::Value reply;
        reply["status"] = status;
        reply["reason"] = reason;
        reply["body"] = body;
        // Names start at 1000, so for up to 9000 replies per test they all have the same width and
        // their text order matches the order they were queued.
        std::ofstream(m_folder.File("queue/" + std::to_string(1000 + m_queued++) + ".json"))
            << Json::writeString(Json::StreamWriterBuilder(), reply);
    }

    // The request bodies the stand-in received, in order.
    std::vector<Json::Value> Bodies() const {
        std::vector<Json::Value> bodies;
        std::ifstream log(m_folder.File("bodies.jsonl"));
        std::string line;
        while (std::getline(log, line)) {
            Json::Value value;
            std::istringstream text(line);
            text >> value;
            bodies.push_back(value);
        }
        return bodies;
    }

    static Peer* s_peer;
    const testsupport::TempFolder& m_folder;
    const std::string& m_password;
    const BrandingIdentityPair& m_trusted;
    const std::string& m_url;
    int m_queued = 0;
};

HttpCustomerServiceTest::Peer* HttpCustomerServiceTest::s_peer = nullptr;

TEST_F(HttpCustomerServiceTest, SearchAndCreateAgainstTheService) {
    auto service = Service(m_password);
    // Nothing is queued, so both replies come from the responder on its own. The search is
    // expected to yield one customer with one contact whose password is not read back.
    const CustomerSearchResponse found = service->SearchCustomers(CustomerCommandSearch());
    EXPECT_EQ(found.code, 0);
    EXPECT_EQ(found.message, "OK");
    ASSERT_EQ(found.items.size(), 1u);
    EXPECT_EQ(found.items[0].company.Get(), "Acme Ltd");
    EXPECT_EQ(found.items[0].customerTypeName, "End user");
    ASSERT_EQ(found.items[0].contacts.size(), 1u);
    EXPECT_EQ(found.items[0].contacts[0].city.Get(), "London");
    EXPECT_FALSE(found.items[0].contacts[0].password.IsPresent());

    const CreateCustomerResponse created = service->CreateCustomer(CustomerCommandCreate());
    EXPECT_EQ(created.code, 0);
    EXPECT_EQ(created.customerId, 42);

    // What went over the wire is the hand-written documents, byte for byte,
    // and valid XML.
    const std::vector<Json::Value> bodies = Bodies();
    // Exactly two logged bodies shows that each call made one POST.
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]["path"].asString(), "/xmlrpc.ashx");
    EXPECT_EQ(bodies[0]["body"].asString(), CustomerTestData("search-command.xml"));
    EXPECT_EQ(bodies[1]["body"].asString(), CustomerTestData("create-command.xml"));
    // Each body is written to a file and checked with xmllint, which must be on the PATH; an exit
    // status of 0 means the XML is well-formed.
    for (const Json::Value& body : bodies) {
        const std::string file = m_folder.File("sent.xml");
        std::ofstream(file) << body["body"].asString();
        const std::string command = "xmllint --noout " + file + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

TEST_F(HttpCustomerServiceTest, UnsuccessfulAndMalformedReplies) {
    auto service = Service(m_password);
    struct Case {
        bool search;
        int status;
        std::string reason, body;
        int32_t code;
        std::string message;
    };
    // A non-success status gives code 8000 with the reason phrase as text, whatever the body. A
    // 200 whose body is not XML gives 8001 with the reader's message. A 201 is read as an ordinary
    // reply whose result code 5 is returned, not thrown, so that case expects code 0 and an empty
    // text.
    const std::vector<Case> cases = {
        {true, 500, "Internal Trouble", "<customerSearchResponse/>", 8000, "Internal Trouble"},
        {false, 404, "Not Here", "", 8000, "Not Here"},
        {true, 200, "OK", "Welcome to the service!", 8001, "XML representation of Response is malformed"},
        {false, 200, "OK", "Welcome to the service!", 8001,
         "XML representation of CreateCustomerResponse is malformed"},
        {true, 201, "Created", "<customerSearchResponse><result code=\"5\">Busy</result></customerSearchResponse>", 0,
         ""},
    };
    for (const Case& c : cases) {
        QueueReply(c.status, c.reason, c.body);
        const auto failure = testsupport::ErrorCodeAndText<Exception>([&] {
            if (c.search) {
                // The result code is checked inside the lambda, because only a call that does not
                // throw gets this far.
                EXPECT_EQ(service->SearchCustomers(CustomerCommandSearch()).code, 5);
            } else {
                service->CreateCustomer(CustomerCommandCreate());
            }
        });
        EXPECT_EQ(failure, std::make_pair(c.code, c.message)) << c.status << " " << c.body;
    }
    EXPECT_EQ(Bodies().size(), cases.size()) << "one POST a call, no retries";
}

TEST_F(HttpCustomerServiceTest, RefusedCredentialsStayOutOfTheError) {
    // The password sent is wrong- followed by the real one, so the responder refuses it, and the
    // error is expected to carry only the reason phrase with code 8000.
    auto service = Service("wrong-" + m_password);
    const auto [code, text] =
        testsupport::ErrorCodeAndText<Exception>([&] { service->SearchCustomers(CustomerCommandSearch()); });
    EXPECT_EQ(code, 8000);
    EXPECT_EQ(text, "Unauthorized");
    // The wrong password contains the real one, so finding the real one anywhere in the logged
    // entry would mean the credentials were logged.
    EXPECT_EQ(Bodies()[0].toStyledString().find(m_password), std::string::npos) << "the log holds no credentials";
}

TEST_F(HttpCustomerServiceTest, UntrustedServiceGetsNothing) {
    // Built without the trusted identity, so the client cannot verify the server certificate. The
    // failure is expected to be neither 0 nor the HTTP code 8000, to show neither password in its
    // text, and to leave no logged body, because no request reached the responder.
    TessarineClient service(m_url, "clerk", m_password);
    const auto [code, text] =
        testsupport::ErrorCodeAndText<Exception>([&] { service.CreateCustomer(CustomerCommandCreate()); });
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 8000);
    EXPECT_EQ(text.find(m_password), std::string::npos) << text;
    EXPECT_EQ(text.find("p<w>"), std::string::npos) << text;
    EXPECT_TRUE(Bodies().empty());
}

}  // namespace
