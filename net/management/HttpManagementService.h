#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/Fraction.h"
#include "net/addressing/AddressPickers.h"
#include "net/http/IHttpClient.h"
#include "net/management/AccountConfigurationProviders.h"
#include "net/management/CommunicationEndpoints.h"
#include "net/management/IManagementNodeProvider.h"
#include "net/management/ManagementNodeStatistics.h"
#include "net/management/ManagementNodeTransport.h"
#include "net/management/UnattendedInstallation.h"

// The client of the management nodes' own HTTP interface: the device's
// token, endpoints, account configuration, statistics, installation reports
// and encryption-key checks. Every request runs over the provider's nodes
// with fail-over (RunOnManagementNodes).
//
// Thread-safe: the operations hold one recursive mutex for their whole run,
// network time included, except CreateAccount and TakeoverAccount, which
// read nothing of the object's state. The provider, the HTTP client and the
// picker are the caller's and must outlive the object. The client is to
// verify TLS: pins handed out with the endpoints are only as trustworthy as
// the channel they came over.
class HttpManagementService : public ICommunicationEndpointProvider,
                              public IAccountConfigurationProvider,
                              public ManagementNodeHelper::IStatisticsService,
                              public ManagementNodeHelper::IRemoteInstallationService,
                              public IUnattendedInstallationService,
                              public IAntiCryptoOptionsProvider,
                              public ICertificatesProvider,
                              public IEncryptionKeyService {
public:
    HttpManagementService(IManagementNodeProvider& nodeProvider, std::string account,
                          std::string password, IHttpClient& httpClient,
                          IAddressPicker& addressPicker, std::string installationId);
    HttpManagementService(const HttpManagementService&) = delete;
    HttpManagementService& operator=(const HttpManagementService&) = delete;

    // Runs "auth" whether or not a token is held and keeps its reply.
    virtual void Authenticate(std::string& token);
    ~HttpManagementService() override;
    // The per-node "storage" request of GetStorageEndpoint.
    virtual void RequestStorage(const std::string& storageGuid, const ManagementNodeLocation& node,
                                uint64_t attemptsLimit, std::string& reply);

    // ICommunicationEndpointProvider
    void GetHomeEndpoint(CommunicationEndpoint& endpoint) override;
    void GetGatewayInfo(GatewayInfo& gateway) override;
    void GetCabsEndpoint(int32_t unused, CommunicationEndpoint& endpoint) override;
    // attemptsLimit is bounded (kStorageEndpointAttemptsCap): a node that
    // keeps failing gives way to the next one instead of holding the caller.
    void GetStorageEndpoint(const std::string& storageGuid, uint64_t attemptsLimit,
                            CommunicationEndpoint& endpoint) override;
    void GetUpdatesEndpoint(CommunicationEndpoint& endpoint, std::string& maxAllowedVersion) override;
    void RequestUpdatePackagesEndpointByBranding(const std::string& application,
                                                 const std::string& brand,
                                                 CommunicationEndpoint& endpoint) override;
    void GetBrandingEndpoint(CommunicationEndpoint& endpoint) override;
    void GetWebBrandingEndpoint(CommunicationEndpoint& endpoint) override;
    void GetScreenshotsEndpoint(CommunicationEndpoint& endpoint) override;
    std::unique_ptr<IForwardIterator<std::string>> GetAccountNodes() override;
    bool IsCustomBrandingEnabled() override;
    void GetDeviceConfigEndpoint(CommunicationEndpoint& endpoint) override;

    // IAccountConfigurationProvider
    void GetAccountInfo(std::string& accountInfo) override;
    void GetFeatures(std::string& features) override;
    void GetClientToCloudTimeDifference(Fraction& difference) override;
    void GetProfile(std::string& profile) override;

    // ManagementNodeHelper::IStatisticsService
    void SendStatistics(const AccountStatisticsContainer& statistics,
                        const CustomColumns& customColumns) override;
    void ReserveStorage(const StorageReservations& reservations) override;
    std::unique_ptr<Settings> RequestAccountStatistics() override;

    // ManagementNodeHelper::IRemoteInstallationService
    void ReportRemoteInstallationScan(
        const std::map<std::string, AccountStatisticsContainer>& scan) override;
    void ReportRemoteInstallationStatus(
        const std::map<std::string, ManagementNodeHelper::Error>& status) override;

    // IUnattendedInstallationService
    UnattendedAccountCreationStatus CreateAccount(const StatisticsValues& statistics,
                                                  const OptionalText& labels,
                                                  const std::string& signingKey,
                                                  UnattendedAccountCreationResult& result) override;
    AccountTakeoverHelper::Status TakeoverAccount(const TakeoverParameters& parameters) override;
    std::string Reinstall(const std::string& passphrase) override;

    // IAntiCryptoOptionsProvider, ICertificatesProvider
    void GetAntiCryptoOptions(std::string& options) override;
    void GetCertificates(std::string& certificates) override;

    // IEncryptionKeyService
    void UploadEncryptionKey(const std::string& encryptionKeyHash) override;
    EncryptionKeyStatus VerifyEncryptionKey(const std::string& encryptionKeyHash) override;

    // The most attempts one node gets for one "storage" request.
    static constexpr uint64_t kStorageEndpointAttemptsCap = 15;

private:
    // Each kept value serves one read: a set flag means "fetch first".
    struct AccountConfigurationCache {
        bool m_accountInfoRequested = true;
        bool m_featuresRequested = true;
        bool m_clientToCloudTimeDifferenceRequested = true;
        std::string accountInfo;
        std::string features;
        Fraction clientToCloudTimeDifference{0, 1};
    };
    struct CommunicationNodesCache {
        CommunicationNodesCache();
        std::array<bool, kNodeTypeCount> m_requestedFlags;
        std::string maxAllowedVersion;
        GatewayInfo gateway;
        bool customBrandingEnabled = true;
        std::map<NodeType, CommunicationEndpoint> m_communicationNodes;
    };
    struct CachedReplyText {
        bool mustRefresh = true;
        std::string text;
    };

    void EnsureAuthenticated();
    void RunAuthentication();
    // The node's base URI with the path appended.
    static Uri NodeRequestUri(const ManagementNodeLocation& node, const char* path);
    Uri TokenRequestUri(const ManagementNodeLocation& node, const char* path) const;
    // GET with the node's credentials, attempts limit 3, ordinary reply.
    std::string GetFromNode(const ManagementNodeLocation& node, const Uri& uri);

    void RefreshCommunicationNodes();
    void HandOutEndpoint(NodeType type, CommunicationEndpoint& endpoint);
    void AppendAccountFolder(CommunicationEndpoint& endpoint) const;
    void PickEndpointAddress(CommunicationEndpoint& endpoint);
    void RefreshAccountConfiguration();
    void FetchCachedReplyText(CachedReplyText& cache, const char* path, std::string& text);
    void SendRemoteInstallationReport(const char* path, const std::string& body);

    IManagementNodeProvider& m_nodeProvider;
    std::string m_account;
    std::string m_password;
    std::string m_token;
    std::string m_installationId;
    std::recursive_mutex m_mutex;
    IHttpClient& m_httpClient;
    IAddressPicker& m_addressPicker;
    std::unique_ptr<AccountConfigurationCache> m_accountConfiguration;
    std::unique_ptr<CommunicationNodesCache> m_endpoints;
    std::unique_ptr<CachedReplyText> m_profile;
    std::unique_ptr<CachedReplyText> m_antiCryptoOptions;
};
