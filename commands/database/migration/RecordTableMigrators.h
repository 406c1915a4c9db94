#pragma once

#include "model/ProductFeatures.h"

class AccountLabelPersistencyCodeBase;
class AccountLabelPersistencySql;
class AutoDeploymentHistoryPersistencyCodeBase;
class AutoDeploymentHistoryPersistencySql;
class EncryptionKeyFingerprintPersistencyCodeBase;
class EncryptionKeyFingerprintPersistencySql;
class MultiPurposeTokenPersistencyCodeBase;
class MultiPurposeTokenPersistencySql;
class NotificationRuleStatePersistencyCodeBase;
class NotificationRuleStatePersistencySql;
class LocationPersistencyCodeBase;
class LocationPersistencySql;
class NotificationTemplatePersistencyCodeBase;
class NotificationTemplatePersistencySql;
class NotificationTransportPersistencyCodeBase;
class NotificationTransportPersistencySql;
class ProductPersistencyCodeBase;
class ProductPersistencySql;
class StoragePersistencyCodeBase;
class StoragePersistencySql;

// Tables moved one record at a time, each record with its own id unless
// said otherwise.
void MigrateAccountLabels(AccountLabelPersistencyCodeBase& source, AccountLabelPersistencySql& target);
void MigrateAccountLabelLinks(AccountLabelPersistencyCodeBase& source, AccountLabelPersistencySql& target);
void MigrateLocations(LocationPersistencyCodeBase& source, LocationPersistencySql& target);
// Distances are keyed by their pair; their ids are not kept.
void MigrateLocationDistances(LocationPersistencyCodeBase& source, LocationPersistencySql& target);
void MigrateProducts(ProductPersistencyCodeBase& source, ProductPersistencySql& target);
void MigrateNotificationTemplates(NotificationTemplatePersistencyCodeBase& source,
                                  NotificationTemplatePersistencySql& target);
void MigrateNotificationTransports(NotificationTransportPersistencyCodeBase& source,
                                   NotificationTransportPersistencySql& target);
void MigrateStorages(StoragePersistencyCodeBase& source, StoragePersistencySql& target);

// A product whose history limit is counted in days ("days" under feature 6)
// loses the per-data-source history limits (features 70 to 82).
void RemoveHistoryLimitFeatures(FeatureMap& features);
void MigrateAutoDeploymentHistory(AutoDeploymentHistoryPersistencyCodeBase& source,
                                  AutoDeploymentHistoryPersistencySql& target);
// A fingerprint of an account the target lacks is skipped with a warning.
void MigrateEncryptionKeyFingerprints(EncryptionKeyFingerprintPersistencyCodeBase& source,
                                      EncryptionKeyFingerprintPersistencySql& target);
// Reinstallation passphrases, then service agreements, as one table.
void MigrateMultiPurposeTokens(MultiPurposeTokenPersistencyCodeBase& source, MultiPurposeTokenPersistencySql& target);
// Opens the source table first: its enumeration needs an open table.
void MigrateNotificationRuleRevisions(NotificationRuleStatePersistencyCodeBase& source,
                                      NotificationRuleStatePersistencySql& target);
