/*
 * Reads and writes a partner's branding and web-branding archives, and lists the update package
 * versions allowed for a partner, each through one MakeSoapCall. The get methods convert the reply
 * into the caller's ArchiveInfo after the call returns, and the set methods convert the caller's
 * archive into the request before the call. The web variants reuse the plain branding request and
 * response types and differ only in the proxy method they call. The two plugin checks throw
 * NotImplementedException without making a call.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapAuditConverters.h"
#include "service/soap/SoapResultIterator.h"

// Writes brandingArchive only after the call succeeds, so if MakeSoapCall throws, the caller's
// archive is left as it was.
void SoapManagementServiceSession::GetPartnerBranding(int32_t partnerId, ArchiveInfo& brandingArchive) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_14_0_0__GetPartnerBrandingRequest request;
    request.partnerId = partnerId;
    mansvc_14_0_0__GetPartnerBrandingResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_14_0_0__GetPartnerBrandingRequest* r,
           mansvc_14_0_0__GetPartnerBrandingResponse& s) { return proxy.GetPartnerBranding(r, s); },
        "GetPartnerBranding", SoapCallKind::Reading, &request, response);
    // The response is a local, so the archive must be converted here, before the method returns
    // and the response is destroyed.
    brandingArchive = ArchiveInfoFromSoap(response.brandingArchive);
}

// Changing tells MakeSoapCall's failure handlers that this call alters state on the service;
// nothing is read back from the response.
void SoapManagementServiceSession::SetPartnerBranding(int32_t partnerId, const ArchiveInfo& brandingArchive) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__SetPartnerBrandingRequest request;
    request.partnerId = partnerId;
    request.brandingArchive = ArchiveInfoToSoap(brandingArchive);
    mansvc__SetPartnerBrandingResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__SetPartnerBrandingRequest* r, mansvc__SetPartnerBrandingResponse& s) {
            return proxy.SetPartnerBranding(r, s);
        },
        "SetPartnerBranding", SoapCallKind::Changing, &request, response);
}

// Uses the same request and response types as GetPartnerBranding, and only
// proxy.GetPartnerWebBranding tells the two apart, so swapping the lambda would fetch the other
// archive with no error.
void SoapManagementServiceSession::GetPartnerWebBranding(int32_t partnerId, ArchiveInfo& webBrandingArchive) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_14_0_0__GetPartnerBrandingRequest request;
    request.partnerId = partnerId;
    mansvc_14_0_0__GetPartnerBrandingResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_14_0_0__GetPartnerBrandingRequest* r,
           mansvc_14_0_0__GetPartnerBrandingResponse& s) { return proxy.GetPartnerWebBranding(r, s); },
        "GetPartnerWebBranding", SoapCallKind::Reading, &request, response);
    webBrandingArchive = ArchiveInfoFromSoap(response.brandingArchive);
}

// Sends the web archive in the same brandingArchive field that SetPartnerBranding uses; the proxy
// method alone picks which archive is set.
void SoapManagementServiceSession::SetPartnerWebBranding(int32_t partnerId, const ArchiveInfo& webBrandingArchive) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__SetPartnerBrandingRequest request;
    request.partnerId = partnerId;
    request.brandingArchive = ArchiveInfoToSoap(webBrandingArchive);
    mansvc__SetPartnerBrandingResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__SetPartnerBrandingRequest* r, mansvc__SetPartnerBrandingResponse& s) {
            return proxy.SetPartnerWebBranding(r, s);
        },
        "SetPartnerWebBranding", SoapCallKind::Changing, &request, response);
}

bool SoapManagementServiceSession::IsSimsPluginEnabled(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::IsSimsPluginEnabled");
}

bool SoapManagementServiceSession::IsSimsPluginEnabledForAnyChild(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::IsSimsPluginEnabledForAnyChild");
}

// Lists allowed versions as an iterator that owns the context and the heap-allocated response,
// turning each wire string into a Version.
std::unique_ptr<IForwardIterator<Version>> SoapManagementServiceSession::EnumerateAllowedUpdatePackageVersions(
    int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateAllowedUpdatePackageVersionsRequest request;
    request.partnerId = partnerId;
    auto response = std::make_unique<mansvc__EnumerateAllowedUpdatePackageVersionsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateAllowedUpdatePackageVersionsRequest* r,
           mansvc__EnumerateAllowedUpdatePackageVersionsResponse& s) {
            return proxy.EnumerateAllowedUpdatePackageVersions(r, s);
        },
        "EnumerateAllowedUpdatePackageVersions", SoapCallKind::Reading, &request, *response);
    // A text that is not a version yields the empty version; the listing goes on.
    using Iterator = SoapResultIterator<Version, mansvc__EnumerateAllowedUpdatePackageVersionsResponse, std::string>;
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc__EnumerateAllowedUpdatePackageVersionsResponse& r) -> const std::vector<std::string>& {
            return r.versions.string;
        },
        [](const std::string& text) {
            Version version;
            Version::TryParse(text, version);
            return version;
        });
}
