#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

std::string SoapManagementServiceSession::GetServerInfo() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetServerInfoRequest request;
    mansvc__GetServerInfoResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__GetServerInfoRequest* r, mansvc__GetServerInfoResponse& s) {
            return proxy.GetServerInfo(r, s);
        },
        "GetServerInfo", SoapCallKind::Reading, &request, response);
    return response.serverInfo.version;
}

void SoapManagementServiceSession::GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& /*environmentInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetEffectiveEnvironmentInfo");
}
