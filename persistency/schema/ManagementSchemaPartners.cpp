/*
 * Declares the user table, the partner table with its versioned rows, and the tables attached to
 * partners and users. Partner data lives in version rows whose columns are mostly immutable once
 * written, each with an ActiveSince to ActiveUntil span. Several indexes order versions by
 * ActiveUntil descending. Some Id columns declare References to other tables, while others are
 * plain numbers.
 */
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/schema/TableDeclaration.h"

namespace {

void DeclareUser(SchemaDefinition& schema) {
    TableDeclaration table(schema, UserTableName());
    // Like accounts, users carry a removal time, which the unique index below combines with
    // partner and name.
    table.Add("RemovalTime", FieldType::Time);
    table.Add("PartnerId", FieldType::Integer).Immutable();
    table.Text("Name", 50);
    table.Text("Password", 128);
    table.Add("RoleId", FieldType::Integer);
    table.Text("EmailAddress", 255).Nullable().CaseInsensitive();
    table.Add("FirstLoginTime", FieldType::Time).Nullable();
    table.Add("LastLoginTime", FieldType::Time).Nullable();
    table.Enumeration("DoubleCheckAuthenticationStatus", "DoubleCheckState").Nullable();
    table.Text("DoubleCheckAuthenticationGuid", 255).Nullable();
    table.Text("DoubleCheckAuthenticationInfo", 255).Nullable();
    table.Text("PasswordHash", 44);
    table.Add("Flags", FieldType::Flags).Nullable();
    table.Text("FirstName", 255).Nullable();
    table.Text("LastName", 255).Nullable();
    table.Text("Title", 255).Nullable();
    table.Text("PhoneNumber", 255).Nullable();
    // One row per partner, name and removal time, so a name can recur within a partner only with
    // differing removal times.
    table.UniqueIndex({"PartnerId", "Name", "RemovalTime"});
    table.Index({"EmailAddress"});
    table.Index({"Name"});
}

void DeclarePartner(SchemaDefinition& schema) {
    // The partner table is declared with no columns of its own; the version table's PartnerId and
    // ParentId reference it.
    TableDeclaration partner(schema, PartnerTableName());

    TableDeclaration property(schema, PartnerPropertyTableName());
    property.Text("PropertyName", 255);
    // Property names are unique across the table.
    property.UniqueIndex({"PropertyName"});

    // A version row is never changed in place except for closing it, marking
    // it removed, its company data and its automatic-deployment state (set by
    // the migration after the row is written).
    TableDeclaration version(schema, PartnerVersionTableName());
    // A new partner's creation time is stored as the caller's record holds it,
    // unset included.
    version.Add("CreationTime", FieldType::Time).Nullable().Immutable();
    // Of the span, only ActiveSince is immutable; ActiveUntil is the column that closing a version
    // changes.
    version.Add("ActiveSince", FieldType::Time).Immutable();
    version.Add("ActiveUntil", FieldType::Time);
    version.Add("RemovalTime", FieldType::Time);
    version.Add("PartnerId", FieldType::Id).References(PartnerTableName()).Immutable();
    // ParentId may be NULL, so a version can exist without a parent partner.
    version.Add("ParentId", FieldType::Id).Nullable().References(PartnerTableName()).Immutable();
    version.Text("Name", 100).Immutable();
    version.Enumeration("Level", "PartnerLevel").Immutable();
    version.Add("ChildServiceTypes", FieldType::Flags).Nullable().Immutable();
    version.Enumeration("ServiceTypes", "PartnerServiceType").Immutable();
    version.Enumeration("State", "PartnerState").Immutable();
    // LocationId is required and references the location table, unlike the nullable RegionId.
    version.Add("LocationId", FieldType::Id).References(LocationInfoTableName()).Immutable();
    version.Text("ExternalCode", 255).Nullable().Immutable();
    version.Add("Flags", FieldType::Flags).Nullable().Immutable();
    version.Add("PrivateFlags", FieldType::Flags).Nullable().Immutable();
    version.Add("TrialRegistrationTime", FieldType::Time).Nullable().Immutable();
    version.Add("TrialExpirationTime", FieldType::Time).Nullable().Immutable();
    version.Add("RegionId", FieldType::Id).Nullable().References(RegionTableName()).Immutable();
    // ResponsibleUserId is a plain Integer with no reference to the user table.
    version.Add("ResponsibleUserId", FieldType::Integer).Nullable().Immutable();
    // MailFrom is also declared without Immutable, so it stays writable like Company and
    // AutoDeployState.
    version.Text("MailFrom", 255).Nullable();
    version.Enumeration("MailingOption", "PartnerMailingOption").Nullable().Immutable();
    version.Enumeration("Origin", "PartnerRegistrationOrigin").Immutable();
    // A partner added without a token stores none (NULL never matches a token lookup).
    version.Text("Token", 36).Nullable().Immutable();
    version.Text("TakeoverToken", 36).Nullable().Immutable();
    version.Text("MaxAllowedUpdateVersion", 255).Nullable().Immutable();
    version.Add("Company", FieldType::Json).Nullable();
    version.Add("ExternalProperties", FieldType::Json).Nullable().Immutable();
    version.Add("FeaturesRestrictions", FieldType::Json).Nullable().Immutable();
    version.Enumeration("AutoDeployState", "AutoDeploymentPartnerState").Nullable();
    // Each of these lookups pairs its column with ActiveUntil descending, so the versions for one
    // key come from the latest ActiveUntil down.
    version.Index({"Token", {"ActiveUntil", Descending}});
    version.Index({"Name", {"ActiveUntil", Descending}});
    version.Index({"PartnerId", {"ActiveUntil", Descending}});
    version.Index({"ParentId", {"ActiveUntil", Descending}});
    // Orders every version by ActiveUntil alone, latest first.
    version.Index({{"ActiveUntil", Descending}});
    // Serves the children of a parent, filtered by removal time.
    version.Index({"ParentId", "RemovalTime"});
}

void DeclarePartnerCompanions(SchemaDefinition& schema) {
    TableDeclaration region(schema, RegionTableName());
    region.Text("Name", 255);
    region.UniqueIndex({"Name"});

    TableDeclaration product(schema, ProductTableName());
    product.Text("Name", 50);
    product.Add("PartnerId", FieldType::Integer);
    product.Text("FeatureSet", 32768).Nullable();
    product.Index({"PartnerId"});
    // Product names are unique within a partner.
    product.UniqueIndex({"PartnerId", "Name"});

    TableDeclaration customColumn(schema, CustomColumnTableName());
    // PartnerId here is typed Id but declares no reference, unlike the version and SalesForce
    // tables.
    customColumn.Add("PartnerId", FieldType::Id);
    customColumn.Enumeration("ValueType", "StatisticsFieldType");
    customColumn.Text("Name", 255);
    customColumn.UniqueIndex({"PartnerId", "Name"});
    customColumn.Index({"PartnerId"});

    TableDeclaration customValues(schema, CustomColumnValuesTableName());
    customValues.Text("Token", 36);
    // Values belong to a custom column by reference and are found by Token or by column through
    // the two indexes.
    customValues.Add("ColumnId", FieldType::Id).References(CustomColumnTableName());
    customValues.Text("Value", 2000).Nullable();
    customValues.Index({"Token"});
    customValues.Index({"ColumnId"});

    TableDeclaration salesForce(schema, SalesForceIntegrationTableName());
    salesForce.Add("PartnerId", FieldType::Id).References(PartnerTableName()).Immutable();
    salesForce.Add("LastIntegratedData", FieldType::Json);
    // At most one integration row per partner.
    salesForce.UniqueIndex({"PartnerId"});

    TableDeclaration shortLink(schema, ShortLinkTableName());
    shortLink.Text("Verb", 50);
    // Checked by each statement: the migration skips a link of a missing
    // account without losing its transaction.
    shortLink.Add("AccountId", FieldType::Id).Nullable().References(AccountTableName()).CheckedAtStatement();
    shortLink.Text("OsName", 50).Nullable();
    shortLink.Text("OsType", 50).Nullable();
    shortLink.Add("CreationTime", FieldType::Time).Nullable();
    shortLink.Add("Pin", FieldType::Integer).Nullable();
    shortLink.Add("Banned", FieldType::Boolean).Nullable();
    shortLink.UniqueIndex({"Verb"});

    TableDeclaration restrainedPartner(schema, RestrainedPartnerInfoTableName());
    restrainedPartner.Add("PartnerId", FieldType::Id);
    restrainedPartner.Add("PartnerInfo", FieldType::Boolean).Nullable();
    restrainedPartner.Add("AccountInfo", FieldType::Boolean).Nullable();
    restrainedPartner.UniqueIndex({"PartnerId"});

    TableDeclaration restrainedUser(schema, RestrainedUserInfoTableName());
    restrainedUser.Add("UserId", FieldType::Id).References(UserTableName());
    // Six nullable boolean columns, one for each user column of the same name.
    for (const char* name : {"Name", "EmailAddress", "FirstName", "LastName", "Title", "PhoneNumber"}) {
        restrainedUser.Add(name, FieldType::Boolean).Nullable();
    }
    // One restriction row per user.
    restrainedUser.UniqueIndex({"UserId"});
}

}  // namespace

// Users first, then partners and their versions, then the companion tables, all into the same
// declaration.
void DeclarePartnerAndUserTables(SchemaDefinition& schema) {
    DeclareUser(schema);
    DeclarePartner(schema);
    DeclarePartnerCompanions(schema);
}
