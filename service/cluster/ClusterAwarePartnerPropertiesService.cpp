/*
 * Sends the partner property operations of ClusterAwareSoapManagementServiceSession through
 * CallOnNodes. These cover URLs, price currency, end-customer prices, advanced properties,
 * external properties and users' login times. Each forwarding method passes its qualified name, a
 * SoapCallKind and a lambda that views the node session as IPartnerPropertiesService. The lambda
 * repeats the call with the same arguments, and the node's value is returned unchanged. One
 * method, EnumerateInheritedExternalPartnerProperties, throws NotImplementedException instead of
 * calling CallOnNodes, which is why that header is included.
 */
#include "core/config/NotImplementedException.h"
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IPartnerPropertiesService: every operation forwarded to the current node.

std::string ClusterAwareSoapManagementServiceSession::GetPartnerUrl(int32_t partnerId, PartnerUrlType::Enum urlType) {
    // urlType is a PartnerUrlType::Enum forwarded as is, and the returned std::string is whatever
    // the node produced for that partner and type.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnerUrl", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).GetPartnerUrl(partnerId, urlType);
                       });
}

void ClusterAwareSoapManagementServiceSession::SetPartnerUrl(int32_t partnerId, PartnerUrlType::Enum urlType,
                                                             const std::string& url) {
    // partnerId, urlType and url reach the node in the same order; an empty url is not rejected
    // here.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::SetPartnerUrl", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).SetPartnerUrl(partnerId, urlType, url);
                       });
}

std::unique_ptr<IForwardIterator<PartnerUrlInfo>> ClusterAwareSoapManagementServiceSession::EnumeratePartnerUrls(
    int32_t partnerId) {
    // The node's iterator of PartnerUrlInfo is moved out to the caller, who owns it.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumeratePartnerUrls", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).EnumeratePartnerUrls(partnerId);
                       });
}

std::string ClusterAwareSoapManagementServiceSession::GetPartnerPriceCurrency(int32_t partnerId) {
    // The currency comes back as a plain std::string, with no format check at this layer.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnerPriceCurrency", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).GetPartnerPriceCurrency(partnerId);
                       });
}

void ClusterAwareSoapManagementServiceSession::SetPartnerPriceCurrency(int32_t partnerId, const std::string& currency) {
    // currency is captured by reference and forwarded unchanged alongside partnerId.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::SetPartnerPriceCurrency", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).SetPartnerPriceCurrency(partnerId,
                                                                                                        currency);
                       });
}

void ClusterAwareSoapManagementServiceSession::SetEndCustomerPrice(int32_t partnerId,
                                                                   const EndCustomerPriceInfo& endCustomerPrice) {
    // endCustomerPrice is a const reference, so the node only reads the caller's
    // EndCustomerPriceInfo; nothing is returned.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::SetEndCustomerPrice", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).SetEndCustomerPrice(partnerId,
                                                                                                    endCustomerPrice);
                       });
}

std::unique_ptr<IForwardIterator<EndCustomerPriceInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateEndCustomerPrices(int32_t partnerId) {
    // Returns the node's owning iterator over EndCustomerPriceInfo for partnerId.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateEndCustomerPrices", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).EnumerateEndCustomerPrices(partnerId);
                       });
}

AdvancedPartnerPropertiesInfo ClusterAwareSoapManagementServiceSession::GetAdvancedPartnerProperties(
    int32_t partnerId) {
    // AdvancedPartnerPropertiesInfo is returned by value as the node produced it.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAdvancedPartnerProperties", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).GetAdvancedPartnerProperties(partnerId);
                       });
}

void ClusterAwareSoapManagementServiceSession::SetAdvancedPartnerProperties(
    int32_t partnerId, const AdvancedPartnerPropertiesInfo& advancedPartnerPropertiesInfo) {
    // advancedPartnerPropertiesInfo is captured by reference, so the lambda keeps no copy of it.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::SetAdvancedPartnerProperties", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).SetAdvancedPartnerProperties(
                               partnerId, advancedPartnerPropertiesInfo);
                       });
}

std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>
ClusterAwareSoapManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfos(int32_t parentPartnerId,
                                                                                  bool fetchRecursively) {
    // parentPartnerId and fetchRecursively are forwarded untouched, and the iterator yields
    // AdvancedPartnerPropertiesInfoWithId items from the node.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfos",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).EnumerateAdvancedPartnerPropertiesInfos(
                               parentPartnerId, fetchRecursively);
                       });
}

std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>
ClusterAwareSoapManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfosByPartnerIds(
    const std::set<int32_t>& partnerIds) {
    // partnerIds is a std::set, so it can hold no duplicates when it reaches the node; an empty
    // set is still forwarded.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfosByPartnerIds",
        SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
            return static_cast<IPartnerPropertiesService&>(node).EnumerateAdvancedPartnerPropertiesInfosByPartnerIds(
                partnerIds);
        });
}

std::unique_ptr<IForwardIterator<PartnerInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateExternalPartnerProperties(const std::set<int32_t>& partnerIds) {
    // Like the previous method, this takes a std::set of ids, but the node returns PartnerInfo
    // items.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumerateExternalPartnerProperties", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) {
            return static_cast<IPartnerPropertiesService&>(node).EnumerateExternalPartnerProperties(partnerIds);
        });
}

std::unique_ptr<IForwardIterator<PartnerProperty>>
ClusterAwareSoapManagementServiceSession::EnumerateInheritedExternalPartnerProperties(int32_t /*partnerId*/) {
    // No node is contacted: callers get a NotImplementedException carrying this method's qualified
    // name, and the unnamed partnerId parameter is never read.
    throw NotImplementedException(
        "ClusterAwareSoapManagementServiceSession::EnumerateInheritedExternalPartnerProperties");
}

PartnerUsersLoginInfo ClusterAwareSoapManagementServiceSession::GetPartnerUsersLoginTimes(int32_t partnerId) {
    // This is the single-partner form; EnumeratePartnerUsersLoginTimes below takes a set of
    // partners and returns an iterator of the same PartnerUsersLoginInfo type.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnerUsersLoginTimes", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).GetPartnerUsersLoginTimes(partnerId);
                       });
}

std::unique_ptr<IForwardIterator<PartnerUsersLoginInfo>>
ClusterAwareSoapManagementServiceSession::EnumeratePartnerUsersLoginTimes(const std::set<int32_t>& partnerIds) {
    // partnerIds is captured by reference, so the std::set is not copied into the lambda.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumeratePartnerUsersLoginTimes", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) {
            return static_cast<IPartnerPropertiesService&>(node).EnumeratePartnerUsersLoginTimes(partnerIds);
        });
}

std::unique_ptr<IForwardIterator<PartnerPropertyInfo>>
ClusterAwareSoapManagementServiceSession::EnumeratePartnerProperties() {
    // The method takes no arguments, and the node's owning iterator over PartnerPropertyInfo is
    // returned to the caller.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumeratePartnerProperties", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerPropertiesService&>(node).EnumeratePartnerProperties();
                       });
}
