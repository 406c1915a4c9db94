/*
 * Maps product operations of the management service session onto SOAP proxy calls. Each working
 * method creates a result context, fills a wire request from its arguments, and passes
 * MakeSoapCall a captureless lambda that forwards to the proxy method of the same name, along with
 * that operation name and whether the call reads or changes data. Single results are read from a
 * stack response before the method returns. EnumerateProducts instead hands the context and a heap
 * response to a SoapResultIterator, which turns each wire product into a ProductInfo with
 * ProductInfoFromSoap.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapFeatureConverters.h"
#include "service/soap/SoapProductConverters.h"
#include "service/soap/SoapResultIterator.h"

int32_t SoapManagementServiceSession::AddProduct(const ProductInfo& productInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__AddProductRequest request;
    request.productInfo = ProductInfoToSoap(productInfo);
    mansvc__AddProductResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__AddProductRequest* r, mansvc__AddProductResponse& s) {
            return proxy.AddProduct(r, s);
        },
        "AddProduct", SoapCallKind::Changing, &request, response);
    // The result is the id the service put in the response, read after MakeSoapCall has filled it.
    return response.productId;
}

void SoapManagementServiceSession::ModifyProduct(const ProductInfo& productInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__ModifyProductRequest request;
    // The whole ProductInfo goes out as one converted structure, and the empty response carries
    // nothing back to check.
    request.productInfo = ProductInfoToSoap(productInfo);
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__ModifyProductRequest* r, mansvc__EmptyResponse& s) {
            return proxy.ModifyProduct(r, s);
        },
        "ModifyProduct", SoapCallKind::Changing, &request, response);
}

ProductInfo SoapManagementServiceSession::GetProductInfo(int32_t productId, bool returnModifiedFeaturesOnly) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_2__GetProductInfoRequest request;
    request.productId = productId;
    request.returnModifiedFeaturesOnly = returnModifiedFeaturesOnly;
    mansvc_13_5_2__GetProductInfoResponce response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_2__GetProductInfoRequest* r,
           mansvc_13_5_2__GetProductInfoResponce& s) { return proxy.GetProductInfo(r, s); },
        "GetProductInfo", SoapCallKind::Reading, &request, response);
    // The conversion happens before return, so the stack response and the context can be destroyed
    // when the method exits.
    return ProductInfoFromSoap(response.productInfo);
}

ProductInfo SoapManagementServiceSession::GetProductInfoWithExtraFeatures(int32_t /*productId*/,
                                                                          bool /*returnModifiedFeaturesOnly*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetProductInfoWithExtraFeatures");
}

void SoapManagementServiceSession::RemoveProduct(int32_t productId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__RemoveProductRequest request;
    request.productId = productId;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__RemoveProductRequest* r, mansvc__EmptyResponse& s) {
            return proxy.RemoveProduct(r, s);
        },
        "RemoveProduct", SoapCallKind::Changing, &request, response);
}

std::unique_ptr<IForwardIterator<ProductInfo>> SoapManagementServiceSession::EnumerateProducts(
    int32_t partnerId, bool currentPartnerOnly, FeatureMap& restrictions) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateProductsRequest request;
    request.partnerId = partnerId;
    request.currentPartnerOnly = currentPartnerOnly;
    // The response is allocated on the heap because its ownership moves into the returned
    // iterator, which still reads products from it after this method has returned.
    auto response = std::make_unique<mansvc_13_2_2__EnumerateProductsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateProductsRequest* r,
           mansvc_13_2_2__EnumerateProductsResponse& s) { return proxy.EnumerateProducts(r, s); },
        "EnumerateProducts", SoapCallKind::Reading, &request, *response);
    // Unlike a product's own features, a later restriction replaces an earlier one.
    restrictions = FeaturesFromSoapLastWins(response->featuresRestrictions);
    using Iterator = SoapResultIterator<ProductInfo, mansvc_13_2_2__EnumerateProductsResponse, mansvc__ProductInfo>;
    // The restrictions are read above, before this move, because afterwards the local response
    // pointer is empty. The selector returns a reference into the response the iterator owns, so
    // the vector stays valid only as long as the iterator does.
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_13_2_2__EnumerateProductsResponse& r) -> const std::vector<mansvc__ProductInfo>& {
            return r.products.productInfo;
        },
        &ProductInfoFromSoap);
}

bool SoapManagementServiceSession::FindProductByName(int32_t /*partnerId*/, const std::string& /*name*/,
                                                     ProductInfo& /*product*/) {
    throw NotImplementedException("SoapManagementServiceSession::FindProductByName");
}
