/*
 * Turns storage-node endpoints into catalogs of both generations, choosing by the endpoint's
 * family text. WebDAV catalogs share the one HttpConnectionSettings object the factory owns, and
 * the setters change that object in place. Each WebDAV catalog is wrapped as interruptible in the
 * factory's abort registry. "FS" endpoints become network-share or local catalogs. With read-only
 * flag 1, every catalog made is wrapped last in the read-only catalog.
 */
#include "storage/factories/RemoteCatalogsFactory.h"

#include <mutex>
#include <set>

#include "core/logging/LogRecord.h"
#include "net/http/CurlHttpRequest.h"
#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/InterruptibleCatalog.h"
#include "storage/catalog/ReadOnlyCatalog.h"
#include "storage/factories/BuildRemoteUrls.h"
#include "storage/factories/LegacyNetworkShareCatalog.h"
#include "storage/factories/NetworkShareCatalog.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/webdav/LegacyWebDavCatalog.h"
#include "storage/webdav/WebDavCatalog.h"

namespace {

bool IsLoopbackHost(const std::string& host) {
    // Exact, case-sensitive tests: "localhost", "::1", "[::1]" and any host starting "127." count,
    // but "LOCALHOST" does not.
    return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

}  // namespace

// Settings start with a default proxy, the given identity and no client certificate files. The
// abort registry is shared with every interruptible catalog this factory makes.
RemoteCatalogsFactory::RemoteCatalogsFactory(int32_t readOnly, const BrandingIdentityPair& identity)
    : m_readOnly(readOnly),
      m_settings(std::make_shared<HttpConnectionSettings>(ProxySettings(), identity, false, ClientCertificateFiles())),
      m_abortRegistry(std::make_shared<AbortRegistry>()) {}

void RemoteCatalogsFactory::Abort() { m_abortRegistry->AbortAll(); }

bool RemoteCatalogsFactory::FirstPlainCredentialsNotice(const StorageNodeEndpoint& endpoint) {
    // Function-local statics, so the set lives for the whole process and grows by one key per new
    // combination.
    static std::mutex guard;
    static std::set<std::string> noticed;
    const std::lock_guard<std::mutex> lock(guard);
    return noticed
        .insert(endpoint.Family + '\n' + endpoint.Address.Host + '\n' + endpoint.Address.Port + '\n' + endpoint.User)
        .second;
}

void RemoteCatalogsFactory::SetProxySettings(const ProxySettings& proxy) { m_settings->m_proxy = proxy; }

void RemoteCatalogsFactory::SetBandwidthLimits(int64_t upload, int64_t download) {
    m_settings->m_uploadSpeedLimit = upload;
    m_settings->m_downloadSpeedLimit = download;
}

void RemoteCatalogsFactory::SetIntegerSetting1(int32_t value) { m_settings->m_extraSetting1 = value; }
void RemoteCatalogsFactory::SetIntegerSetting2(int32_t value) { m_settings->m_extraSetting2 = value; }
void RemoteCatalogsFactory::SetSslVersion(int32_t version) { m_settings->m_sslVersion = version; }

void RemoteCatalogsFactory::SetApplicationIdentity(const std::string& first, const std::string& second) {
    m_settings->m_trustedCertificates = BrandingIdentityPair{first, second};
}

WebDavLink RemoteCatalogsFactory::CreateWebDavLink(const StorageNodeEndpoint& endpoint, bool secure) {
    const std::string& hosts = endpoint.Address.Host;
    // One URL per host of the ";"-separated list, each with the same scheme, port and path.
    const std::vector<std::string> urls =
        BuildRemoteUrls(secure ? "https://" : "http://", hosts, endpoint.Address.Port, endpoint.Path);
    // Only plain http with a user name sends credentials that could be read.
    if (!secure && !endpoint.User.empty()) {
        for (const std::string& url : urls) {
            if (!IsLoopbackHost(Uri::Parse(url).Host)) {
                if (FirstPlainCredentialsNotice(endpoint)) {
                    LogRecordStart(LogLevel::Warning)
                        << "[WebDAV Protocol] Credentials of user '" << endpoint.User
                        << "' are sent without encryption to " << hosts << " (family " << endpoint.Family << ")";
                }
                break;
            }
        }
    }
    // A pin is checked on top of the chain and the host name, never instead.
    const TlsVerificationMode mode =
        endpoint.CertificatePin.empty() ? TlsVerificationMode::NoVerification : TlsVerificationMode::PinnedPublicKeys;
    // The set holds at most one pin, the endpoint's own.
    std::set<std::string> pins;
    if (!endpoint.CertificatePin.empty()) pins.insert(endpoint.CertificatePin);
    // Abort enabled, so that Abort of the factory cuts a running transfer.
    auto connection = std::make_shared<CurlHttpRequest>(m_settings, mode, pins, endpoint.User, endpoint.Password,
                                                        Fraction(0, 1), false);
    return MakeWebDavLink(connection, urls, m_settings);
}

CatalogPtr RemoteCatalogsFactory::CreateWebDavCatalog(const StorageNodeEndpoint& endpoint, bool secure) {
    // The wrapper receives both the owning pointer and the raw one to interrupt, and is registered
    // in the registry that Abort walks.
    auto catalog = std::make_shared<WebDavCatalog>(CreateWebDavLink(endpoint, secure));
    return InterruptibleCatalog::Create(catalog, catalog.get(), m_abortRegistry);
}

SynchronizationLegacy::CatalogPtr RemoteCatalogsFactory::CreateLegacyCatalog(const StorageNodeEndpoint& endpoint) {
    const RemoteCatalogFamily family = RemoteCatalogFamilyFromString(endpoint.Family);
    SynchronizationLegacy::CatalogPtr catalog;
    switch (family) {
        case RemoteCatalogFamily::WebDav:
        case RemoteCatalogFamily::WebDavs: {
            auto webDav = std::make_shared<SynchronizationLegacy::WebDavCatalog>(
                CreateWebDavLink(endpoint, family == RemoteCatalogFamily::WebDavs));
            catalog = SynchronizationLegacy::InterruptibleCatalog::Create(webDav, webDav.get(), m_abortRegistry);
            break;
        }
        case RemoteCatalogFamily::FileSystem: {
            if (IsNetworkSharePath(endpoint.Address.Host)) {
                catalog = std::make_shared<SynchronizationLegacy::NetworkShareCatalog>(
                    endpoint.Address.Host, endpoint.User, endpoint.Password);
            } else {
                catalog = std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(endpoint.Address.Host);
            }
            // Root and "." elements are skipped, so only named folders are entered, in order. Each
            // is asked to be created when missing.
            for (const std::string& name : SharedPath(endpoint.Path).Elements()) {
                if (name != "/" && name != ".") catalog->Descend(name, true);
            }
            break;
        }
        default:
            throw Exception("Unsupported remote catalog family " + endpoint.Family, 105);
    }
    // This legacy wrapper is given false, whereas the local factory passes true.
    if (m_readOnly == 1) catalog = std::make_shared<SynchronizationLegacy::ReadOnlyCatalog>(catalog, false);
    return catalog;
}

CatalogPtr RemoteCatalogsFactory::CreateCatalog(const StorageNodeEndpoint& endpoint) {
    const RemoteCatalogFamily family = RemoteCatalogFamilyFromString(endpoint.Family);
    CatalogPtr catalog;
    switch (family) {
        case RemoteCatalogFamily::WebDav: catalog = CreateWebDavCatalog(endpoint, false); break;
        case RemoteCatalogFamily::WebDavs: catalog = CreateWebDavCatalog(endpoint, true); break;
        case RemoteCatalogFamily::FileSystem: {
            // The endpoint's path is joined below the host; an empty path leaves the host itself
            // as the root.
            SharedPath root(endpoint.Address.Host);
            if (!endpoint.Path.empty()) root /= endpoint.Path;
            // Only this exact Guid selects lister value 1; every other endpoint gets 0.
            const int32_t systemLister = endpoint.Guid == "MirraneEndpoint" ? 1 : 0;
            if (IsNetworkSharePath(endpoint.Address.Host)) {
                catalog = std::make_shared<NetworkShareCatalog>(root, endpoint.User, endpoint.Password, systemLister);
            } else {
                catalog = std::make_shared<CrashProofLocalFileSystem>(root, systemLister, 0);
            }
            break;
        }
        default:
            throw Exception("Unsupported remote catalog family " + endpoint.Family, 105);
    }
    // Wrapping happens after the switch, so it covers WebDAV catalogs, interruptible wrapper
    // included, as well as file catalogs.
    if (m_readOnly == 1) catalog = std::make_shared<ReadOnlyCatalog>(catalog, false);
    return catalog;
}
