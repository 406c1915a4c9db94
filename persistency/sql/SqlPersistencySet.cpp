/*
 * Builds every persistency object of the set and defines the accessors that need the complete
 * concrete types. Every object except the audit trail takes the main connection; the audit trail
 * takes the audit connection. Three objects are wrapped before they are stored: the job
 * persistency in a forwarder, the storage-node persistency in an encoding decorator and the
 * partner persistency in an adapter. The account persistency gets its own system clock. Each
 * wrapper receives its inner object as a unique_ptr, so the set holds only the outer object and
 * destroying it releases the inner one too.
 */
#include "persistency/sql/SqlPersistencySet.h"

#include "persistency/interfaces/PersistencyClock.h"
#include "persistency/sql/AccountKeyPersistencySql.h"
#include "persistency/sql/AccountLabelPersistencySql.h"
#include "persistency/sql/AccountNodePersistencySql.h"
#include "persistency/sql/AccountPersistencySql.h"
#include "persistency/sql/AccountProfilePersistencySql.h"
#include "persistency/sql/CloudJobPersistencySql.h"
#include "persistency/sql/CustomColumnPersistencySql.h"
#include "persistency/sql/DownloadLinkPersistencySql.h"
#include "persistency/sql/LocationPersistencySql.h"
#include "persistency/sql/ManagementAuditPersistencySql.h"
#include "persistency/sql/MultiPurposeTokenPersistencySql.h"
#include "persistency/sql/NotificationAmazonSesEmailPersistencySql.h"
#include "persistency/sql/NotificationRulePersistencySql.h"
#include "persistency/sql/NotificationTemplatePersistencySql.h"
#include "persistency/sql/NotificationTransportPersistencySql.h"
#include "persistency/sql/PartnerPersistencyAdapter.h"
#include "persistency/sql/PartnerSidePersistencySql.h"
#include "persistency/sql/ProductPersistencySql.h"
#include "persistency/sql/ReservedStoragePersistencySql.h"
#include "persistency/sql/RestrainedInfoPersistencySql.h"
#include "persistency/sql/SalesForceIntegrationPersistencySql.h"
#include "persistency/sql/StorageNodeEnvironmentPersistencySql.h"
#include "persistency/sql/StorageNodePersistencyEncodingDecorator.h"
#include "persistency/sql/StorageNodePersistencySql.h"
#include "persistency/sql/StoragePersistencySql.h"
#include "persistency/sql/UnsubscribedNotificationPersistencySql.h"
#include "persistency/sql/UserSettingsPersistencySql.h"
#include "persistency/sql/ViewDeliveryPersistencySql.h"

// The wrapped objects (job, storage-node and partner persistency, the
// account persistency's clock) are built first and handed to their owner at
// once, so a failure while building the owner destroys them with it.
SqlPersistencySet::SqlPersistencySet(db::Connection& connection, db::Connection& auditConnection)
    : m_managementAudit(std::make_unique<ManagementAuditPersistencySql>(auditConnection)),
      m_accounts(std::make_unique<AccountPersistencySql>(connection, std::make_unique<persistency::SystemClock>())),
      m_accountNodes(std::make_unique<AccountNodePersistencySql>(connection)),
      m_customColumns(std::make_unique<CustomColumnPersistencySql>(connection)),
      m_cloudJobs(std::make_unique<CloudJobPersistencyForwarder>(std::make_unique<CloudJobPersistencySql>(connection))),
      m_reservedStorage(std::make_unique<ReservedStoragePersistencySql>(connection)),
      m_storages(std::make_unique<StoragePersistencySql>(connection)),
      m_storageNodes(std::make_unique<StorageNodePersistencyEncodingDecorator>(
          std::make_unique<StorageNodePersistencySql>(connection))),
      m_locations(std::make_unique<LocationPersistencySql>(connection)),
      m_notificationTransports(std::make_unique<NotificationTransportPersistencySql>(connection)),
      m_products(std::make_unique<ProductPersistencySql>(connection)),
      m_unsubscribedNotifications(std::make_unique<UnsubscribedNotificationPersistencySql>(connection)),
      m_restrainedInfo(std::make_unique<RestrainedInfoPersistencySql>(connection)),
      m_userSettings(std::make_unique<UserSettingsPersistencySql>(connection)),
      m_accountLabels(std::make_unique<AccountLabelPersistencySql>(connection)),
      m_storageNodeEnvironments(std::make_unique<StorageNodeEnvironmentPersistencySql>(connection)),
      m_partners(std::make_unique<PartnerPersistencyAdapter>(std::make_unique<PartnerPersistencySql>(connection))),
      m_eulas(std::make_unique<EulaPersistencySql>(connection)),
      m_notificationTemplates(std::make_unique<NotificationTemplatePersistencySql>(connection)),
      m_defragmentationOptions(std::make_unique<DefragmentationOptionPersistencySql>(connection)),
      m_regions(std::make_unique<RegionPersistencySql>(connection)),
      m_autoDeploymentHistory(std::make_unique<AutoDeploymentHistoryPersistencySql>(connection)),
      m_multiPurposeTokens(std::make_unique<MultiPurposeTokenPersistencySql>(connection)),
      m_accountProfiles(std::make_unique<AccountProfilePersistencySql>(connection)),
      m_amazonSesEmails(std::make_unique<NotificationAmazonSesEmailPersistencySql>(connection)),
      m_encryptionKeyFingerprints(std::make_unique<EncryptionKeyFingerprintPersistencySql>(connection)),
      m_notificationRules(std::make_unique<NotificationRulePersistencySql>(connection)),
      m_viewDeliveries(std::make_unique<ViewDeliveryPersistencySql>(connection)),
      m_salesForceIntegrations(std::make_unique<SalesForceIntegrationPersistencySql>(connection)),
      m_downloadLinks(std::make_unique<DownloadLinkPersistencySql>(connection)),
      m_invitationLinks(std::make_unique<InvitationLinkPersistencySql>(connection)) {}

// Defaulted here and not in the header, because destroying a unique_ptr member needs the complete
// type, and UserSettingsPersistencySql and PartnerPersistencyAdapter are only forward declared
// there. Members go in reverse declaration order, so the invitation links are destroyed first and
// the audit trail last.
SqlPersistencySet::~SqlPersistencySet() = default;

// One UserSettingsPersistencySql object answers both UserSettings and CurrentUserSettings. The
// conversion to each interface needs the complete class, which is included above, so these bodies
// cannot live in the header.
IUserSettingsPersistency* SqlPersistencySet::UserSettings() const { return m_userSettings.get(); }

// The same object as UserSettings, seen through its current-user interface; both accessors work on
// one underlying object.
ICurrentUserSettingsPersistency* SqlPersistencySet::CurrentUserSettings() const { return m_userSettings.get(); }

// Returns the adapter that owns the SQL partner persistency, seen through IPartnerPersistency.
IPartnerPersistency* SqlPersistencySet::Partners() const { return m_partners.get(); }

// The same adapter object again, seen as the auto-deployment partner settings, so both interfaces
// reach one wrapped partner persistency.
IAutoDeploymentPartnerSettingsPersistency* SqlPersistencySet::AutoDeploymentPartnerSettings() const {
    return m_partners.get();
}
