#pragma once

#include "model/PartnerSideRecords.h"

namespace db {
class Connection;
}
class AutoDeploymentPartnerSettingsPersistencyCodeBase;
class CustomColumnPersistencyCodeBase;
class CustomColumnPersistencySql;
class ICustomColumnPersistency;
class DefragmentationOptionPersistencySql;
class EulaPersistencyCodeBase;
class EulaPersistencySql;
class PartnerOptionPersistencyCodeBase;
class SalesForceIntegrationPersistencyCodeBase;
class SalesForceIntegrationPersistencySql;
class VerbPersistencyCodeBase;
class DownloadLinkPersistencySql;

// The tables that hang on partners, moved record by record after them.

// Each record sets the state of its partner's current version; a partner
// without one is skipped with a warning.
void MigrateAutoDeploymentPartnerSettings(AutoDeploymentPartnerSettingsPersistencyCodeBase& source,
                                          db::Connection& management);
void UpdatePartnerAutoDeployState(const AutoDeploymentPartnerSettings& settings, db::Connection& management);
void MigrateCustomColumns(CustomColumnPersistencyCodeBase& source, CustomColumnPersistencySql& target);
// Counted by values, not by accounts.
void MigrateCustomColumnValues(ICustomColumnPersistency& source, ICustomColumnPersistency& target);
void MigrateEulas(EulaPersistencyCodeBase& source, EulaPersistencySql& target);
// An option of a partner the target lacks is skipped with a warning.
void MigratePartnerOptions(PartnerOptionPersistencyCodeBase& source, DefragmentationOptionPersistencySql& target);
// The same for an integration record.
void MigrateSalesForceIntegrations(SalesForceIntegrationPersistencyCodeBase& source,
                                   SalesForceIntegrationPersistencySql& target);
// Each link gets a new row id.
void MigrateShortLinks(VerbPersistencyCodeBase& source, DownloadLinkPersistencySql& target);
