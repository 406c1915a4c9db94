/*
 * Maps storage operations of the management service session onto SOAP proxy calls. Each working
 * method creates a result context, builds a wire request, and runs MakeSoapCall with a captureless
 * lambda that forwards to the proxy method of the same name. AddStorage returns the new id from a
 * stack response. The two enumerations move the context and a heap response into a
 * SoapResultIterator, which converts each wire item with the matching FromSoap function.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapResultIterator.h"
#include "service/soap/SoapStorageConverters.h"
#include "service/soap/SoapStorageTopologyConverters.h"

int32_t SoapManagementServiceSession::AddStorage(const StorageInfo& storageInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    // The whole request is built by AddStorageRequestToSoap, not field by field as in the other
    // methods here.
    mansvc__AddStorageRequest request = AddStorageRequestToSoap(storageInfo);
    mansvc__AddStorageResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__AddStorageRequest* r, mansvc__AddStorageResponse& s) {
            return proxy.AddStorage(r, s);
        },
        "AddStorage", SoapCallKind::Changing, &request, response);
    // The result is the storage id that the service wrote into the response.
    return response.storageId;
}

void SoapManagementServiceSession::RemoveStorage(int32_t /*storageId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveStorage");
}

StorageInfo SoapManagementServiceSession::GetStorageInfo(int32_t /*storageId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetStorageInfo");
}

std::unique_ptr<IForwardIterator<StorageInfo>> SoapManagementServiceSession::EnumerateStorages(int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateStoragesRequest request;
    // The partner id is sent in the request's parentId field, so the storages listed are those
    // under that partner.
    request.parentId = partnerId;
    // The response lives on the heap because ownership passes to the iterator, which reads
    // storageInfo from it after this method returns.
    auto response = std::make_unique<mansvc__EnumerateStoragesResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateStoragesRequest* r, mansvc__EnumerateStoragesResponse& s) {
            return proxy.EnumerateStorages(r, s);
        },
        "EnumerateStorages", SoapCallKind::Reading, &request, *response);
    // The selector returns a reference into the owned response, and each entry is converted with
    // StorageInfoFromSoap.
    return std::make_unique<SoapResultIterator<StorageInfo, mansvc__EnumerateStoragesResponse, mansvc__StorageInfo>>(
        std::move(context), std::move(response),
        [](const mansvc__EnumerateStoragesResponse& r) -> const std::vector<mansvc__StorageInfo>& {
            return r.storages.storageInfo;
        },
        &StorageInfoFromSoap);
}

void SoapManagementServiceSession::ModifyStorage(int32_t /*storageId*/, const StorageInfo& /*storageInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyStorage");
}

StorageInfo SoapManagementServiceSession::GetStorageInfoByName(int32_t /*partnerId*/, const std::string& /*name*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetStorageInfoByName");
}

std::unique_ptr<IForwardIterator<StorageInfo>>
SoapManagementServiceSession::EnumerateSoftwareOnlyAncestralPartnersStorages(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateSoftwareOnlyAncestralPartnersStorages");
}

std::unique_ptr<IForwardIterator<StorageStatisticsInfo>> SoapManagementServiceSession::EnumerateStorageStatistics(
    int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateStorageStatisticsRequest request;
    // The partner id is the only input. The rows come back in
    // storageStatistics.storageStatisticsInfo.
    request.partnerId = partnerId;
    auto response = std::make_unique<mansvc__EnumerateStorageStatisticsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateStorageStatisticsRequest* r,
           mansvc__EnumerateStorageStatisticsResponse& s) { return proxy.EnumerateStorageStatistics(r, s); },
        "EnumerateStorageStatistics", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<StorageStatisticsInfo, mansvc__EnumerateStorageStatisticsResponse,
                                        mansvc__StorageStatisticsInfo>;
    // The context and the response move into the iterator together, so each row is converted with
    // StorageStatisticsInfoFromSoap while the iterator still owns the response.
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc__EnumerateStorageStatisticsResponse& r) -> const std::vector<mansvc__StorageStatisticsInfo>& {
            return r.storageStatistics.storageStatisticsInfo;
        },
        &StorageStatisticsInfoFromSoap);
}
