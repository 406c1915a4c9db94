/*
 * Assembles the management database declaration from separate parts, each adding its own tables,
 * indexes and enumerations to one shared SchemaDefinition. The value form starts from an empty
 * declaration, and the fill form appends to the caller's, which may already hold other tables.
 * Enumerations are declared by name with the values they store, and columns elsewhere point at
 * them by that name.
 */
#include "persistency/schema/ManagementDatabaseSchema.h"

#include "model/NotificationRule.h"
#include "model/PartnerEnumerations.h"
#include "model/StatisticsEnumerations.h"
#include "model/UserInfo.h"
#include "persistency/schema/TableDeclaration.h"

// Builds on a fresh declaration, so the result holds only what the parts below declare.
SchemaDefinition DeclareManagementDatabaseSchema() {
    SchemaDefinition schema;
    DeclareManagementDatabaseSchema(schema);
    return schema;
}

// The parts run in this fixed order and append to one declaration, so the shared enumerations come
// ahead of every table.
void DeclareManagementDatabaseSchema(SchemaDefinition& schema) {
    DeclareManagementEnumerations(schema);
    DeclarePartnerAndUserTables(schema);
    DeclareAccountTables(schema);
    DeclareCurrentStatisticsTables(schema);
    DeclareStorageNodeTables(schema);
    DeclareNotificationTables(schema);
    DeclareUserViewTables(schema);
    DeclareManagementSideTables(schema);
    DeclareJobTables(schema);
}

// The value tables of the enumeration columns. "AutoDeploymentPartnerState"
// is not declared: its values are not ours to know, so that column holds
// them without a reference.
void DeclareManagementEnumerations(SchemaDefinition& schema) {
    // Each pair gives the stored name and the model constant it stands for. DoubleCheckState is
    // the enumeration that the user table's DoubleCheckAuthenticationStatus column names.
    DeclareEnumeration(schema, "DoubleCheckState",
                       {{"Undefined", DoubleCheckState::Undefined},
                        {"Disabled", DoubleCheckState::Disabled},
                        {"Enabled", DoubleCheckState::Enabled},
                        {"WaitingDevice", DoubleCheckState::WaitingDevice}});
    // Named by the custom column table's ValueType column.
    DeclareEnumeration(schema, "StatisticsFieldType",
                       {{"Undefined", StatisticsFieldType::Undefined},
                        {"String", StatisticsFieldType::String},
                        {"IntNumber", StatisticsFieldType::IntNumber},
                        {"Time", StatisticsFieldType::Time},
                        {"RealNumber", StatisticsFieldType::RealNumber},
                        {"Size", StatisticsFieldType::Size},
                        {"Status", StatisticsFieldType::Status},
                        {"Bitmask", StatisticsFieldType::Bitmask},
                        {"ColorBar", StatisticsFieldType::ColorBar}});
    DeclareEnumeration(schema, "StatisticsType",
                       {{"Undefined", StatisticsType::Undefined},
                        {"Backup", StatisticsType::Backup},
                        {"Restore", StatisticsType::Restore}});
    // The declared names NotificationEntity and NotificationPredicate differ from the model type
    // names, and columns refer to the declared names.
    DeclareEnumeration(schema, "NotificationEntity",
                       {{"Undefined", NotificationRuleEntity::Undefined},
                        {"Account", NotificationRuleEntity::Account},
                        {"Partner", NotificationRuleEntity::Partner},
                        {"Storage", NotificationRuleEntity::Storage},
                        {"User", NotificationRuleEntity::User},
                        {"PartnerWithAccounts", NotificationRuleEntity::PartnerWithAccounts}});
    DeclareEnumeration(schema, "NotificationPredicate",
                       {{"Undefined", NotificationRulePredicate::Undefined},
                        {"New", NotificationRulePredicate::New},
                        {"Deleted", NotificationRulePredicate::Deleted},
                        {"True", NotificationRulePredicate::True},
                        {"False", NotificationRulePredicate::False},
                        {"Changed", NotificationRulePredicate::Changed},
                        {"TrueToFalse", NotificationRulePredicate::TrueToFalse},
                        {"FalseToTrue", NotificationRulePredicate::FalseToTrue}});
    // These four enumerations list literal numbers instead of model constants, so each name is
    // tied here to the number its column stores, starting at 1.
    DeclareEnumeration(schema, "NotificationTransportType", {{"Smtp", 1}, {"AmazonSes", 2}});
    DeclareEnumeration(schema, "UserViewType", {{"Predefined", 1}, {"Custom", 2}});
    DeclareEnumeration(schema, "StorageNodeMode", {{"Operable", 1}, {"OutOfService", 2}});
    // The numbers 1 to 9 run in groups of three: started, succeeded and failed, for install,
    // update and autoupdate in turn.
    DeclareEnumeration(schema, "StorageNodeIntention",
                       {{"InstallStarted", 1},
                        {"InstallSucceeded", 2},
                        {"InstallFailed", 3},
                        {"UpdateStarted", 4},
                        {"UpdateSucceeded", 5},
                        {"UpdateFailed", 6},
                        {"AutoupdateStarted", 7},
                        {"AutoupdateSucceeded", 8},
                        {"AutoupdateFailed", 9}});
    // PartnerLevel through PartnerRegistrationOrigin are named by the partner version table's
    // Level, ServiceTypes, State, MailingOption and Origin columns.
    DeclareEnumeration(schema, "PartnerLevel",
                       {{"Undefined", PartnerLevel::Undefined},
                        {"Root", PartnerLevel::Root},
                        {"SubRoot", PartnerLevel::SubRoot},
                        {"Distributor", PartnerLevel::Distributor},
                        {"SubDistributor", PartnerLevel::SubDistributor},
                        {"Reseller", PartnerLevel::Reseller},
                        {"EndCustomer", PartnerLevel::EndCustomer},
                        {"Site", PartnerLevel::Site}});
    // The UNSUPPORTED_FullService name is declared like the others, so rows holding that value
    // still map to a name.
    DeclareEnumeration(schema, "PartnerServiceType",
                       {{"Undefined", PartnerServiceType::Undefined},
                        {"AllInclusive", PartnerServiceType::AllInclusive},
                        {"UNSUPPORTED_FullService", PartnerServiceType::UNSUPPORTED_FullService},
                        {"SoftwareOnly", PartnerServiceType::SoftwareOnly}});
    DeclareEnumeration(schema, "PartnerState",
                       {{"Undefined", PartnerState::Undefined},
                        {"Registered", PartnerState::Registered},
                        {"InProduction", PartnerState::InProduction},
                        {"Rejected", PartnerState::Rejected},
                        {"InTrial", PartnerState::InTrial},
                        {"NotActive", PartnerState::NotActive},
                        {"WaitingForProduction", PartnerState::WaitingForProduction},
                        {"Expired", PartnerState::Expired}});
    DeclareEnumeration(schema, "PartnerMailingOption",
                       {{"Undefined", PartnerMailingOption::Undefined},
                        {"IncludeAll", PartnerMailingOption::IncludeAll},
                        {"IncludeOnlyRoot", PartnerMailingOption::IncludeOnlyRoot},
                        {"ExcludeAll", PartnerMailingOption::ExcludeAll}});
    DeclareEnumeration(schema, "PartnerRegistrationOrigin",
                       {{"Undefined", PartnerRegistrationOrigin::Undefined},
                        {"Domestic", PartnerRegistrationOrigin::Domestic},
                        {"ExternalWeb", PartnerRegistrationOrigin::ExternalWeb},
                        {"IntegrationApi", PartnerRegistrationOrigin::IntegrationApi}});
}
