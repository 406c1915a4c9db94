/*
 * Declares the set's owning members and their accessors. Most members are unique_ptrs to
 * interfaces and are returned inline. Two members are held as concrete, forward-declared types
 * because each object is handed out through two interfaces; those four accessors and the
 * destructor are defined where the types are complete. Copying is disabled, so each owned object
 * has exactly one owner.
 */
#pragma once

#include <memory>

#include "db/Connection.h"
#include "persistency/interfaces/IAccountLabelPersistency.h"
#include "persistency/interfaces/IAccountNodePersistency.h"
#include "persistency/interfaces/IAccountPersistency.h"
#include "persistency/interfaces/IAccountProfilePersistency.h"
#include "persistency/interfaces/IAutoDeploymentHistoryPersistency.h"
#include "persistency/interfaces/IAutoDeploymentPartnerSettingsPersistency.h"
#include "persistency/interfaces/ICloudJobPersistency.h"
#include "persistency/interfaces/ICurrentUserSettingsPersistency.h"
#include "persistency/interfaces/ICustomColumnPersistency.h"
#include "persistency/interfaces/IDefragmentationOptionPersistency.h"
#include "persistency/interfaces/IDownloadLinkPersistency.h"
#include "persistency/interfaces/IEncryptionKeyFingerprintPersistency.h"
#include "persistency/interfaces/IEulaPersistency.h"
#include "persistency/interfaces/IInvitationLinkPersistency.h"
#include "persistency/interfaces/ILocationPersistency.h"
#include "persistency/interfaces/IManagementAuditPersistency.h"
#include "persistency/interfaces/IMultiPurposeTokenPersistency.h"
#include "persistency/interfaces/INotificationAmazonSesEmailPersistency.h"
#include "persistency/interfaces/INotificationRulePersistency.h"
#include "persistency/interfaces/INotificationTemplatePersistency.h"
#include "persistency/interfaces/INotificationTransportPersistency.h"
#include "persistency/interfaces/IPartnerPersistency.h"
#include "persistency/interfaces/IProductPersistency.h"
#include "persistency/interfaces/IRegionPersistency.h"
#include "persistency/interfaces/IReservedStoragePersistency.h"
#include "persistency/interfaces/IRestrainedInfoPersistency.h"
#include "persistency/interfaces/ISalesForceIntegrationPersistency.h"
#include "persistency/interfaces/IStorageNodeEnvironmentPersistency.h"
#include "persistency/interfaces/IStorageNodePersistency.h"
#include "persistency/interfaces/IStoragePersistency.h"
#include "persistency/interfaces/IUnsubscribedNotificationPersistency.h"
#include "persistency/interfaces/IUserSettingsPersistency.h"
#include "persistency/interfaces/IViewDeliveryPersistency.h"

// Only forward declared: a unique_ptr member of an incomplete type compiles here as long as its
// destruction and its conversions to interfaces are compiled where the type is complete.
class PartnerPersistencyAdapter;
class UserSettingsPersistencySql;

// One SQL persistency object for each entity of the management database,
// all over the main connection but the audit trail, which uses the audit
// connection (they may be the same). Both connections are borrowed and must
// outlive the set. The members are built in the order declared below and
// destroyed in the reverse order; when one fails to build, those built are
// destroyed and no set exists. Accessors hand out non-owning pointers.
class SqlPersistencySet {
public:
    SqlPersistencySet(db::Connection& connection, db::Connection& auditConnection);
    // Declared here and defaulted in SqlPersistencySet.cpp, where the forward-declared member
    // types are complete. An inline default would need their definitions in every file that
    // includes this header.
    ~SqlPersistencySet();
    // With copying deleted and the destructor user-declared, the compiler generates no move
    // operations either, so a set is neither copied nor moved and its members stay with it.
    SqlPersistencySet(const SqlPersistencySet&) = delete;
    SqlPersistencySet& operator=(const SqlPersistencySet&) = delete;

    // The accessors are const yet return non-const pointers, so a const set still allows writes
    // through them. Every member is built with make_unique in the constructor, so each pointer is
    // non-null once the set exists and stays valid until the set is destroyed.
    IManagementAuditPersistency* ManagementAudit() const { return m_managementAudit.get(); }
    IAccountPersistency* Accounts() const { return m_accounts.get(); }
    IAccountNodePersistency* AccountNodes() const { return m_accountNodes.get(); }
    ICustomColumnPersistency* CustomColumns() const { return m_customColumns.get(); }
    // Returns the forwarder that owns the SQL job persistency, not the SQL object itself.
    ICloudJobPersistency* CloudJobs() const { return m_cloudJobs.get(); }
    IReservedStoragePersistency* ReservedStorage() const { return m_reservedStorage.get(); }
    IStoragePersistency* Storages() const { return m_storages.get(); }
    // Returns the encoding decorator that wraps the SQL storage-node persistency; callers never
    // reach the SQL object directly.
    IStorageNodePersistency* StorageNodes() const { return m_storageNodes.get(); }
    ILocationPersistency* Locations() const { return m_locations.get(); }
    INotificationTransportPersistency* NotificationTransports() const { return m_notificationTransports.get(); }
    IProductPersistency* Products() const { return m_products.get(); }
    IUnsubscribedNotificationPersistency* UnsubscribedNotifications() const {
        return m_unsubscribedNotifications.get();
    }
    IRestrainedInfoPersistency* RestrainedInfo() const { return m_restrainedInfo.get(); }
    // Defined out of line because converting UserSettingsPersistencySql to this interface needs
    // the complete type. This accessor and CurrentUserSettings return the same object.
    IUserSettingsPersistency* UserSettings() const;
    ICurrentUserSettingsPersistency* CurrentUserSettings() const;
    IAccountLabelPersistency* AccountLabels() const { return m_accountLabels.get(); }
    IStorageNodeEnvironmentPersistency* StorageNodeEnvironments() const { return m_storageNodeEnvironments.get(); }
    // Defined out of line for the same reason; the partner adapter also backs
    // AutoDeploymentPartnerSettings.
    IPartnerPersistency* Partners() const;
    IAutoDeploymentPartnerSettingsPersistency* AutoDeploymentPartnerSettings() const;
    IEulaPersistency* Eulas() const { return m_eulas.get(); }
    INotificationTemplatePersistency* NotificationTemplates() const { return m_notificationTemplates.get(); }
    IDefragmentationOptionPersistency* DefragmentationOptions() const { return m_defragmentationOptions.get(); }
    IRegionPersistency* Regions() const { return m_regions.get(); }
    IAutoDeploymentHistoryPersistency* AutoDeploymentHistory() const { return m_autoDeploymentHistory.get(); }
    IMultiPurposeTokenPersistency* MultiPurposeTokens() const { return m_multiPurposeTokens.get(); }
    IAccountProfilePersistency* AccountProfiles() const { return m_accountProfiles.get(); }
    INotificationAmazonSesEmailPersistency* AmazonSesEmails() const { return m_amazonSesEmails.get(); }
    IEncryptionKeyFingerprintPersistency* EncryptionKeyFingerprints() const {
        return m_encryptionKeyFingerprints.get();
    }
    INotificationRulePersistency* NotificationRules() const { return m_notificationRules.get(); }
    IViewDeliveryPersistency* ViewDeliveries() const { return m_viewDeliveries.get(); }
    ISalesForceIntegrationPersistency* SalesForceIntegrations() const { return m_salesForceIntegrations.get(); }
    IDownloadLinkPersistency* DownloadLinks() const { return m_downloadLinks.get(); }
    IInvitationLinkPersistency* InvitationLinks() const { return m_invitationLinks.get(); }

private:
    // Declaration order is construction order (0 to 30); members are
    // destroyed in the reverse order.
    std::unique_ptr<IManagementAuditPersistency> m_managementAudit;
    std::unique_ptr<IAccountPersistency> m_accounts;
    std::unique_ptr<IAccountNodePersistency> m_accountNodes;
    std::unique_ptr<ICustomColumnPersistency> m_customColumns;
    // Owns the forwarder, which owns the SQL job persistency it was given; destroying this member
    // releases both.
    std::unique_ptr<ICloudJobPersistency> m_cloudJobs;
    std::unique_ptr<IReservedStoragePersistency> m_reservedStorage;
    std::unique_ptr<IStoragePersistency> m_storages;
    std::unique_ptr<IStorageNodePersistency> m_storageNodes;
    std::unique_ptr<ILocationPersistency> m_locations;
    std::unique_ptr<INotificationTransportPersistency> m_notificationTransports;
    std::unique_ptr<IProductPersistency> m_products;
    std::unique_ptr<IUnsubscribedNotificationPersistency> m_unsubscribedNotifications;
    std::unique_ptr<IRestrainedInfoPersistency> m_restrainedInfo;
    // Held as the concrete type so that one object can be returned both as
    // IUserSettingsPersistency and as ICurrentUserSettingsPersistency.
    std::unique_ptr<UserSettingsPersistencySql> m_userSettings;
    std::unique_ptr<IAccountLabelPersistency> m_accountLabels;
    std::unique_ptr<IStorageNodeEnvironmentPersistency> m_storageNodeEnvironments;
    // Held as the concrete type for the same reason: Partners and AutoDeploymentPartnerSettings
    // hand out this one object.
    std::unique_ptr<PartnerPersistencyAdapter> m_partners;
    std::unique_ptr<IEulaPersistency> m_eulas;
    std::unique_ptr<INotificationTemplatePersistency> m_notificationTemplates;
    std::unique_ptr<IDefragmentationOptionPersistency> m_defragmentationOptions;
    std::unique_ptr<IRegionPersistency> m_regions;
    std::unique_ptr<IAutoDeploymentHistoryPersistency> m_autoDeploymentHistory;
    std::unique_ptr<IMultiPurposeTokenPersistency> m_multiPurposeTokens;
    std::unique_ptr<IAccountProfilePersistency> m_accountProfiles;
    std::unique_ptr<INotificationAmazonSesEmailPersistency> m_amazonSesEmails;
    std::unique_ptr<IEncryptionKeyFingerprintPersistency> m_encryptionKeyFingerprints;
    std::unique_ptr<INotificationRulePersistency> m_notificationRules;
    std::unique_ptr<IViewDeliveryPersistency> m_viewDeliveries;
    std::unique_ptr<ISalesForceIntegrationPersistency> m_salesForceIntegrations;
    std::unique_ptr<IDownloadLinkPersistency> m_downloadLinks;
    // The last declared member, so it is built last and destroyed first; m_managementAudit is
    // destroyed last.
    std::unique_ptr<IInvitationLinkPersistency> m_invitationLinks;
};
