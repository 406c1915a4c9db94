#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

std::string SoapManagementServiceSession::GetPartnerUrl(int32_t /*partnerId*/, PartnerUrlType::Enum /*urlType*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnerUrl");
}

void SoapManagementServiceSession::SetPartnerUrl(int32_t /*partnerId*/, PartnerUrlType::Enum /*urlType*/,
                                                 const std::string& /*url*/) {
    throw NotImplementedException("SoapManagementServiceSession::SetPartnerUrl");
}

std::unique_ptr<IForwardIterator<PartnerUrlInfo>> SoapManagementServiceSession::EnumeratePartnerUrls(
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumeratePartnerUrls");
}

std::string SoapManagementServiceSession::GetPartnerPriceCurrency(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnerPriceCurrency");
}

void SoapManagementServiceSession::SetPartnerPriceCurrency(int32_t /*partnerId*/, const std::string& /*currency*/) {
    throw NotImplementedException("SoapManagementServiceSession::SetPartnerPriceCurrency");
}

void SoapManagementServiceSession::SetEndCustomerPrice(int32_t /*partnerId*/,
                                                       const EndCustomerPriceInfo& /*endCustomerPrice*/) {
    throw NotImplementedException("SoapManagementServiceSession::SetEndCustomerPrice");
}

std::unique_ptr<IForwardIterator<EndCustomerPriceInfo>> SoapManagementServiceSession::EnumerateEndCustomerPrices(
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateEndCustomerPrices");
}

AdvancedPartnerPropertiesInfo SoapManagementServiceSession::GetAdvancedPartnerProperties(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAdvancedPartnerProperties");
}

void SoapManagementServiceSession::SetAdvancedPartnerProperties(
    int32_t /*partnerId*/, const AdvancedPartnerPropertiesInfo& /*advancedPartnerPropertiesInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::SetAdvancedPartnerProperties");
}

std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>
SoapManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfos(int32_t /*parentPartnerId*/,
                                                                      bool /*fetchRecursively*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfos");
}

std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>
SoapManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfosByPartnerIds(
    const std::set<int32_t>& /*partnerIds*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfosByPartnerIds");
}

std::unique_ptr<IForwardIterator<PartnerInfo>> SoapManagementServiceSession::EnumerateExternalPartnerProperties(
    const std::set<int32_t>& /*partnerIds*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateExternalPartnerProperties");
}

std::unique_ptr<IForwardIterator<PartnerProperty>>
SoapManagementServiceSession::EnumerateInheritedExternalPartnerProperties(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateInheritedExternalPartnerProperties");
}

PartnerUsersLoginInfo SoapManagementServiceSession::GetPartnerUsersLoginTimes(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnerUsersLoginTimes");
}

std::unique_ptr<IForwardIterator<PartnerUsersLoginInfo>> SoapManagementServiceSession::EnumeratePartnerUsersLoginTimes(
    const std::set<int32_t>& /*partnerIds*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumeratePartnerUsersLoginTimes");
}

std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> SoapManagementServiceSession::EnumeratePartnerProperties() {
    throw NotImplementedException("SoapManagementServiceSession::EnumeratePartnerProperties");
}

std::unique_ptr<IForwardIterator<FeatureInfo>> SoapManagementServiceSession::EnumerateFeatures(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateFeatures");
}

std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>>
SoapManagementServiceSession::EnumeratePartnerRangeAggregatedStatisticsHistory(
    const PartnerRangeAggregatedStatisticsHistoryQuery& /*query*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumeratePartnerRangeAggregatedStatisticsHistory");
}

std::unique_ptr<IForwardIterator<PartnerStatistics>> SoapManagementServiceSession::ReportPartnerStatistics(
    const std::vector<int32_t>& /*partners*/, const std::vector<ReportStatisticsField::Enum>& /*fields*/,
    UnixTime /*from*/, UnixTime /*to*/) {
    throw NotImplementedException("SoapManagementServiceSession::ReportPartnerStatistics");
}

std::string SoapManagementServiceSession::GetPartnerDetalizationData(int32_t /*partnerId*/, UnixTime /*date*/,
                                                                     bool /*withDetailedStatistics*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnerDetalizationData");
}
