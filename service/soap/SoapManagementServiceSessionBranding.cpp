#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

void SoapManagementServiceSession::GetPartnerBranding(int32_t /*partnerId*/, ArchiveInfo& /*brandingArchive*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnerBranding");
}

void SoapManagementServiceSession::SetPartnerBranding(int32_t /*partnerId*/, const ArchiveInfo& /*brandingArchive*/) {
    throw NotImplementedException("SoapManagementServiceSession::SetPartnerBranding");
}

void SoapManagementServiceSession::GetPartnerWebBranding(int32_t /*partnerId*/, ArchiveInfo& /*webBrandingArchive*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnerWebBranding");
}

void SoapManagementServiceSession::SetPartnerWebBranding(int32_t /*partnerId*/,
                                                         const ArchiveInfo& /*webBrandingArchive*/) {
    throw NotImplementedException("SoapManagementServiceSession::SetPartnerWebBranding");
}

bool SoapManagementServiceSession::IsSimsPluginEnabled(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::IsSimsPluginEnabled");
}

bool SoapManagementServiceSession::IsSimsPluginEnabledForAnyChild(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::IsSimsPluginEnabledForAnyChild");
}

std::unique_ptr<IForwardIterator<Version>> SoapManagementServiceSession::EnumerateAllowedUpdatePackageVersions(
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAllowedUpdatePackageVersions");
}
