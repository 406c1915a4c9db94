/*
 * Opens a management session for one command. OpenManagementSession copies the process login
 * record into a new ManagementSessionHolder, checks that the server address yields a host, and
 * builds a SOAP or JSON session factory. It then creates the session on the record's visa, or
 * creates it plain and logs in through LoginWithCredentials. The holder owns what the session
 * refers to (the SOAP node list, the identity pair, the no-op callback); the factory itself is
 * dropped on return. JsonSessionFactoryForOpener lets the JSON factory stand where the opener
 * expects an IManagementSessionFactory.
 */
#include "service/session/ManagementSessionOpener.h"

#include "core/config/PublishedIdentity.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "service/cluster/ManagementSessionFactory.h"
#include "service/json/JsonManagementSessionFactory.h"

namespace {

// Asked for by every session of the cloud commands.
constexpr int32_t kLoginWithDoubleCheck = 1;
// Passed only to the SOAP factory; the JSON one takes no retry count.
constexpr uint64_t kSessionRetryCount = 5;
// The result Login gives while a person's approval of the log-in is pending.
constexpr int32_t kLoginAwaitsApproval = 2;

// Returns a reference, either to the held text or to one static empty string, so the result stays
// valid for as long as the field is left unchanged.
const std::string& TextOrEmpty(const OptionalValue<std::string>& value) {
    static const std::string empty;
    return value.IsPresent() ? value.Value() : empty;
}

// The JSON sessions as the opener asks for sessions.
class JsonSessionFactoryForOpener : public IManagementSessionFactory {
public:
    JsonSessionFactoryForOpener(std::vector<std::string> urls, const BrandingIdentityPair& identity)
        : m_factory(std::move(urls), identity, nullptr) {}

    std::unique_ptr<ISoapManagementServiceSession> CreateWithVisa(const std::string& visa) override {
        return m_factory.CreateSessionWithVisa(visa);
    }
    std::unique_ptr<ISoapManagementServiceSession> Create() override { return m_factory.CreateSession(); }

private:
    JsonManagementSessionFactory m_factory;
};

}  // namespace

ManagementSessionHolder::~ManagementSessionHolder() {
    // The session uses the list and the identity pair until it is gone.
    m_session.reset();
}

void ManagementSessionHolder::LoginWithCredentials() {
    std::string authId;
    UserInfo user;
    // Only a result of 2 is looked at. Any other value is taken as logged in, and the filled user
    // is not kept.
    const int32_t result =
        m_session->Login(TextOrEmpty(m_record.partner), TextOrEmpty(m_record.user), TextOrEmpty(m_record.password),
                         authId, user);
    if (result == kLoginAwaitsApproval) {
        try {
            // A failed cancel is only logged, so LoginAbort and the 101 below still follow.
            m_session->CancelAuthentication(authId);
        } catch (const Exception& failure) {
            LogRecordStart(LogLevel::Warning)
                << "[OpenManagementSession] The pending log-in could not be cancelled: " << failure.what();
        }
        m_session->LoginAbort();
        throw Exception(
            "ManagementSessionHolder::LoginWithCredentials: The log-in awaits a double-check approval, which a "
            "command does not wait for; it has been cancelled. Log in with a visa instead.",
            101);
    }
    // Marks all three fields specified, as empty text where they were not, so Record() shows
    // exactly what was sent.
    m_record.partner = TextOrEmpty(m_record.partner);
    m_record.user = TextOrEmpty(m_record.user);
    m_record.password = TextOrEmpty(m_record.password);
    // The session's own visa replaces any visa the record held.
    m_record.visa = m_session->GetCurrentVisa();
}

std::unique_ptr<ManagementSessionHolder> OpenManagementSession(ManagementProtocol::Enum protocol) {
    auto holder = std::make_unique<ManagementSessionHolder>();
    // A copy: the holder's record changes on a credential log-in, but the process-wide one does
    // not.
    holder->m_record = GetManagementLoginRecord();
    const ManagementLoginRecord& record = holder->m_record;
    // An address without any host (empty, or only "https://") would be
    // tried as a node without a host, ending in a puzzling "service
    // unavailable" or a request written to standard output.
    const std::string& address = TextOrEmpty(record.serverAddress);
    // The group is built here only to see whether the address yields any entry.
    if (BuildManagementNodeGroup(address, "", "").entries.empty()) {
        // An empty address gets its own message, naming both ways to set one.
        if (address.empty()) {
            throw Exception(
                "OpenManagementSession: No management server address is set: give one with the argument "
                "\"server\" of the command \"cloud\", or as the branding value p009.",
                101);
        }
        throw Exception("OpenManagementSession: The management server address \"" + address +
                            "\" names no host: give one with the argument \"server\" of the command \"cloud\".",
                        101);
    }
    // Stored in the holder because the SOAP factory receives its address, and the session uses the
    // pair until it is gone.
    holder->m_identity = GetPublishedBrandingIdentityPair();
    std::unique_ptr<IManagementSessionFactory> factory;
    switch (protocol) {
        case ManagementProtocol::Soap:
            // Measured here: only the SOAP sessions rank the nodes by their
            // connection test; the JSON ones ask them in the order given.
            holder->m_nodes = std::make_unique<ManagementNodeList>(TextOrEmpty(record.serverAddress),
                                                                   TextOrEmpty(record.httpUser),
                                                                   TextOrEmpty(record.httpPassword), ProxySettings());
            // The factory gets the node list as a raw pointer; the holder owns the list, and its
            // destructor resets the session first.
            factory = std::make_unique<ManagementSessionFactory>(holder->m_nodes.get(), GetProgramNameText(),
                                                                 holder->m_noOpCallback, kLoginWithDoubleCheck,
                                                                 &holder->m_identity, SessionOptions(),
                                                                 kSessionRetryCount);
            break;
        case ManagementProtocol::Json:
            factory = std::make_unique<JsonSessionFactoryForOpener>(
                MakeJsonApiUrls(TextOrEmpty(record.serverAddress)), holder->m_identity);
            break;
        default:
            // Throws for a value outside the enumeration.
            ManagementProtocol::ToString(protocol);
            // Reached only if ToString returns normally for the value.
            throw Exception("OpenManagementSession: unexpected protocol.", 102);
    }
    const std::string& visa = TextOrEmpty(record.visa);
    // A visa wins even when partner, user and password are also set: the session is created on the
    // visa alone and no log-in follows.
    if (!visa.empty()) {
        holder->m_session = factory->CreateWithVisa(visa);
    } else {
        // Without a visa, unset partner, user or password fields go to Login as empty text.
        holder->m_session = factory->Create();
        holder->LoginWithCredentials();
    }
    // The local factory is destroyed here; what the session still needs lives in the holder.
    return holder;
}

std::string MakeJsonApiUrl(const ManagementLoginRecord& record) {
    // An unset address is passed on as empty text.
    return MakeJsonApiUrl(TextOrEmpty(record.serverAddress));
}
