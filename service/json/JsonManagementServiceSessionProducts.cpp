/*
 * Product and feature calls over JSON: each method writes its arguments into a params object,
 * sends it with JsonStub::Call, and reads the reply as a new id, a record, a list or a bool. Two
 * calls also fill a caller's out parameter from the same reply. They copy into it only after every
 * read of that reply has returned.
 */
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/ProductJson.h"

using JsonSerialization::WriteMember;

namespace {

Json::Value ProductParams(const char* key, int32_t id) {
    Json::Value params;
    WriteMember(id, key, params);
    return params;
}

// Shared by GetProductInfo and GetProductInfoWithExtraFeatures, which send the same members and
// differ only in method name.
Json::Value ProductQuery(int32_t productId, bool returnModifiedFeaturesOnly) {
    Json::Value params = ProductParams("productId", productId);
    WriteMember(returnModifiedFeaturesOnly, "returnModifiedFeaturesOnly", params);
    return params;
}

}  // namespace

int32_t JsonManagementServiceSession::AddProduct(const ProductInfo& productInfo) {
    Json::Value params;
    ProductInfoJson::Write(productInfo, params["productInfo"]);
    // The new product's id is taken from the reply; the product sent is not read back.
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddProduct", params));
}

void JsonManagementServiceSession::ModifyProduct(const ProductInfo& productInfo) {
    Json::Value params;
    ProductInfoJson::Write(productInfo, params["productInfo"]);
    JsonStub::Call(*this, "ModifyProduct", params);
}

ProductInfo JsonManagementServiceSession::GetProductInfo(int32_t productId, bool returnModifiedFeaturesOnly) {
    return JsonStub::ReadRecord<ProductInfo>(
        JsonStub::Call(*this, "GetProductInfo", ProductQuery(productId, returnModifiedFeaturesOnly)),
        &ProductInfoJson::Read);
}

ProductInfo JsonManagementServiceSession::GetProductInfoWithExtraFeatures(int32_t productId,
                                                                         bool returnModifiedFeaturesOnly) {
    return JsonStub::ReadRecord<ProductInfo>(
        JsonStub::Call(*this, "GetProductInfoWithExtraFeatures", ProductQuery(productId, returnModifiedFeaturesOnly)),
        &ProductInfoJson::Read);
}

void JsonManagementServiceSession::RemoveProduct(int32_t productId) {
    JsonStub::Call(*this, "RemoveProduct", ProductParams("productId", productId));
}

std::unique_ptr<IForwardIterator<ProductInfo>> JsonManagementServiceSession::EnumerateProducts(
    int32_t partnerId, bool currentPartnerOnly, FeatureMap& restrictions) {
    Json::Value params = ProductParams("partnerId", partnerId);
    WriteMember(currentPartnerOnly, "currentPartnerOnly", params);
    const Json::Value result = JsonStub::Call(*this, "EnumerateProducts", params);
    // The server's restrictions replace the caller's map, and only once
    // everything read: a failed reply leaves the map as it was.
    FeatureMap read;
    // Restrictions come from the reply's "restrictions" member and are read into a fresh map, so
    // none of the caller's entries survive the swap.
    FeatureMapJson::ReadMember(result, "restrictions", read);
    auto products = JsonStub::ReadList<ProductInfo>(result, &ProductInfoJson::Read);
    restrictions = std::move(read);
    return products;
}

bool JsonManagementServiceSession::FindProductByName(int32_t partnerId, const std::string& name,
                                                     ProductInfo& product) {
    Json::Value params = ProductParams("partnerId", partnerId);
    WriteMember(name, "name", params);
    const Json::Value result = JsonStub::Call(*this, "FindProductByName", params);
    // A found product is the server's record alone, not merged into the caller's.
    ProductInfo found = product;
    JsonSerialization::ReadMemberWith(result, "product", [&](const Json::Value& member) {
        // Reset before reading, so fields the server omits end up at their defaults rather than
        // keeping the caller's values.
        found = ProductInfo();
        ProductInfoJson::Read(member, found);
    });
    // The found flag is read from the same reply; if that read throws, the caller's product is not
    // touched.
    const bool isFound = JsonStub::ReadValue<bool>(result);
    product = found;
    return isFound;
}

std::unique_ptr<IForwardIterator<FeatureInfo>> JsonManagementServiceSession::EnumerateFeatures(int32_t partnerId) {
    return JsonStub::ReadList<FeatureInfo>(
        JsonStub::Call(*this, "EnumerateFeatures", ProductParams("partnerId", partnerId)), &FeatureInfoJson::Read);
}
