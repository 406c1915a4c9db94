/*
 * Sends the partner branding queries and updates of ClusterAwareSoapManagementServiceSession
 * through CallOnNodes. Each lambda views the node session as IPartnerBrandingService and repeats
 * the call with the same arguments. The two getters hand results back through an ArchiveInfo
 * reference rather than a return value. The plugin checks return bool, and the version listing
 * returns the node's owning iterator.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IPartnerBrandingService: every operation forwarded to the current node.

void ClusterAwareSoapManagementServiceSession::GetPartnerBranding(int32_t partnerId, ArchiveInfo& brandingArchive) {
    // brandingArchive is a non-const reference captured by reference, so whatever the node writes
    // into it lands directly in the caller's ArchiveInfo; the function itself returns nothing.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnerBranding", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerBrandingService&>(node).GetPartnerBranding(partnerId,
                                                                                                 brandingArchive);
                       });
}

void ClusterAwareSoapManagementServiceSession::SetPartnerBranding(int32_t partnerId,
                                                                  const ArchiveInfo& brandingArchive) {
    // brandingArchive is const here, so the node can only read the caller's archive; partnerId and
    // the archive are forwarded in order.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::SetPartnerBranding", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerBrandingService&>(node).SetPartnerBranding(partnerId,
                                                                                                 brandingArchive);
                       });
}

void ClusterAwareSoapManagementServiceSession::GetPartnerWebBranding(int32_t partnerId,
                                                                     ArchiveInfo& webBrandingArchive) {
    // Web branding mirrors GetPartnerBranding: any write the node makes to webBrandingArchive
    // reaches the caller's object through the captured reference.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnerWebBranding", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerBrandingService&>(node).GetPartnerWebBranding(partnerId,
                                                                                                    webBrandingArchive);
                       });
}

void ClusterAwareSoapManagementServiceSession::SetPartnerWebBranding(int32_t partnerId,
                                                                     const ArchiveInfo& webBrandingArchive) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::SetPartnerWebBranding", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerBrandingService&>(node).SetPartnerWebBranding(partnerId,
                                                                                                    webBrandingArchive);
                       });
}

bool ClusterAwareSoapManagementServiceSession::IsSimsPluginEnabled(int32_t partnerId) {
    // The bool from the node is returned as is. If the node call throws, the exception passes
    // through, because nothing in this method catches it, and no default false is produced.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::IsSimsPluginEnabled", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerBrandingService&>(node).IsSimsPluginEnabled(partnerId);
                       });
}

bool ClusterAwareSoapManagementServiceSession::IsSimsPluginEnabledForAnyChild(int32_t partnerId) {
    // This has the same shape as IsSimsPluginEnabled; the answer for partnerId's children comes
    // whole from the node and is not computed here from per-child calls.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::IsSimsPluginEnabledForAnyChild",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerBrandingService&>(node).IsSimsPluginEnabledForAnyChild(partnerId);
                       });
}

std::unique_ptr<IForwardIterator<Version>>
ClusterAwareSoapManagementServiceSession::EnumerateAllowedUpdatePackageVersions(int32_t partnerId) {
    // The node's std::unique_ptr over Version items is returned, and the caller owns it after the
    // move out.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumerateAllowedUpdatePackageVersions", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) {
            return static_cast<IPartnerBrandingService&>(node).EnumerateAllowedUpdatePackageVersions(partnerId);
        });
}
