#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

std::string SoapManagementServiceSession::GetServerInfo() {
    throw NotImplementedException("SoapManagementServiceSession::GetServerInfo");
}

void SoapManagementServiceSession::GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& /*environmentInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetEffectiveEnvironmentInfo");
}
