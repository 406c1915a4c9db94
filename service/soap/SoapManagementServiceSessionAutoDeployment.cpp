/*
 * Placeholders: each of these four session methods ignores its arguments and throws
 * NotImplementedException carrying its own qualified name, so no call reaches the service.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

void SoapManagementServiceSession::ModifyAutoDeploymentPartnerState(int32_t /*partnerId*/,
                                                                    int32_t /*autoDeploymentState*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyAutoDeploymentPartnerState");
}

int32_t SoapManagementServiceSession::GetAutoDeploymentPartnerState(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAutoDeploymentPartnerState");
}

bool SoapManagementServiceSession::IsAutoDeploymentAllowedForPartner(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::IsAutoDeploymentAllowedForPartner");
}

// Callers get an exception rather than an empty endpoint, so an empty string is never returned.
std::string SoapManagementServiceSession::GetAmazonEndpointForEmail(const std::string& /*email*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAmazonEndpointForEmail");
}
