#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

int32_t SoapManagementServiceSession::AddProduct(const ProductInfo& /*productInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::AddProduct");
}

void SoapManagementServiceSession::ModifyProduct(const ProductInfo& /*productInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyProduct");
}

ProductInfo SoapManagementServiceSession::GetProductInfo(int32_t /*productId*/, bool /*returnModifiedFeaturesOnly*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetProductInfo");
}

ProductInfo SoapManagementServiceSession::GetProductInfoWithExtraFeatures(int32_t /*productId*/,
                                                                          bool /*returnModifiedFeaturesOnly*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetProductInfoWithExtraFeatures");
}

void SoapManagementServiceSession::RemoveProduct(int32_t /*productId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveProduct");
}

std::unique_ptr<IForwardIterator<ProductInfo>> SoapManagementServiceSession::EnumerateProducts(
    int32_t /*partnerId*/, bool /*currentPartnerOnly*/, FeatureMap& /*restrictions*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateProducts");
}

bool SoapManagementServiceSession::FindProductByName(int32_t /*partnerId*/, const std::string& /*name*/,
                                                     ProductInfo& /*product*/) {
    throw NotImplementedException("SoapManagementServiceSession::FindProductByName");
}
