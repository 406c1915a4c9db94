/*
 * Reads server and environment descriptions from the management service over SOAP. Each method
 * creates a result context, fills a request, and hands MakeSoapCall a lambda that invokes the
 * matching proxy operation, together with the call name and SoapCallKind::Reading. It then
 * converts the filled response into the program's own model.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapLocationConverters.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapPartnerInfoConverters.h"
#include "service/soap/SoapStatisticsHistoryConverters.h"
#include "service/soap/SoapUserConverters.h"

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
    // Only the version string is taken from the reply's server record; its other fields are
    // dropped.
    return response.serverInfo.version;
}

void SoapManagementServiceSession::GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& environmentInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    // A 13_2_2 request type is paired with a 16_9_0 response type, and the proxy operation takes
    // the pair as declared.
    mansvc_13_2_2__GetCloudInfoRequest request;
    mansvc_16_9_0__GetCloudInfoResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_2_2__GetCloudInfoRequest* r, mansvc_16_9_0__GetCloudInfoResponse& s) {
            return proxy.GetCloudInfo(r, s);
        },
        "GetCloudInfo", SoapCallKind::Reading, &request, response);
    // Converted aside and moved in whole, so a failure leaves the caller's
    // record as it was; the second partner and the user record are not sent.
    EffectiveEnvironmentInfo info;
    const mansvc_16_9_0__CloudInfo& cloud = response.cloudInfo;
    // Each list section arrives as a pointer that is null when the reply leaves it out; that
    // section's vector then stays empty rather than failing the call.
    if (cloud.permissions != nullptr) {
        for (const auto& permission : cloud.permissions->actionPermission) {
            info.Permissions.push_back(ActionPermissionFromSoap(permission));
        }
    }
    if (cloud.columns != nullptr) {
        for (const auto& column : cloud.columns->column) info.Columns.push_back(ColumnInfoFromSoap(column));
    }
    if (cloud.users != nullptr) {
        for (const auto& user : cloud.users->userInfo) info.Users.push_back(EnvironmentUserInfoFromSoap(user));
    }
    if (cloud.regions != nullptr) {
        for (const auto& region : cloud.regions->regionInfo) info.Regions.push_back(RegionInfoFromSoap(region));
    }
    info.RootPartnerInfo = PartnerInfoFromSoap(cloud.rootPartnerInfo);
    info.IsDirectDebtorPartner = cloud.isDirectDebtorPartner;
    environmentInfo = std::move(info);
}
