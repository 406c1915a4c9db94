/*
 * Forwards the product operations of the cluster-aware session to CallOnNodes, casting the node
 * session to IProductService inside each lambda. AddProduct and RemoveProduct go as Changing
 * calls. GetProductInfoWithExtraFeatures is the one method that reaches no node: it throws
 * NotImplementedException at once, which is what that include serves.
 */
#include "core/config/NotImplementedException.h"
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IProductService: every operation forwarded to the current node.

int32_t ClusterAwareSoapManagementServiceSession::AddProduct(const ProductInfo& productInfo) {
    // This call is Changing. The new product's id comes from the node, and under IsNodeSwitchError
    // a call that may have arrived is not resent elsewhere, so the product is not added twice.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddProduct", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IProductService&>(node).AddProduct(productInfo);
                       });
}

void ClusterAwareSoapManagementServiceSession::ModifyProduct(const ProductInfo& productInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ModifyProduct", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IProductService&>(node).ModifyProduct(productInfo);
                       });
}

ProductInfo ClusterAwareSoapManagementServiceSession::GetProductInfo(int32_t productId,
                                                                     bool returnModifiedFeaturesOnly) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetProductInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IProductService&>(node).GetProductInfo(productId,
                                                                                     returnModifiedFeaturesOnly);
                       });
}

// Both parameters are unnamed because they go unused. Every call throws with the method name as
// its message and never reaches CallOnNodes.
ProductInfo ClusterAwareSoapManagementServiceSession::GetProductInfoWithExtraFeatures(
    int32_t /*productId*/, bool /*returnModifiedFeaturesOnly*/) {
    throw NotImplementedException("ClusterAwareSoapManagementServiceSession::GetProductInfoWithExtraFeatures");
}

void ClusterAwareSoapManagementServiceSession::RemoveProduct(int32_t productId) {
    // This call is Changing, so a removal that may already have been carried out is not sent to a
    // second node.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveProduct", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IProductService&>(node).RemoveProduct(productId);
                       });
}

std::unique_ptr<IForwardIterator<ProductInfo>> ClusterAwareSoapManagementServiceSession::EnumerateProducts(
    int32_t partnerId, bool currentPartnerOnly, FeatureMap& restrictions) {
    // restrictions is a non-const FeatureMap reference handed to the node's call, so anything the
    // node writes into it reaches the caller.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateProducts", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IProductService&>(node).EnumerateProducts(partnerId, currentPartnerOnly,
                                                                                        restrictions);
                       });
}

bool ClusterAwareSoapManagementServiceSession::FindProductByName(int32_t partnerId, const std::string& name,
                                                                 ProductInfo& product) {
    // product is written by the node's call through the captured reference. The bool is the node's
    // answer.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::FindProductByName", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IProductService&>(node).FindProductByName(partnerId, name, product);
                       });
}

std::unique_ptr<IForwardIterator<FeatureInfo>> ClusterAwareSoapManagementServiceSession::EnumerateFeatures(
    int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateFeatures", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IProductService&>(node).EnumerateFeatures(partnerId);
                       });
}
