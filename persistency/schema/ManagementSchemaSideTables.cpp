#include "model/MultipurposeTokenType.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/schema/TableDeclaration.h"

// The small tables beside partners and accounts: tokens, sender traits,
// deployment keys, key fingerprints, agreement answers, invitation links and
// storage-efficiency limits. The migration copies records into them one by
// one and skips a record that names a missing partner, user or account, so
// every reference here is checked by its own statement: key columns that are
// never changed are Immutable (their references are immediate), and the one
// mutable reference is CheckedAtStatement.
void DeclareManagementSideTables(SchemaDefinition& schema) {
    DeclareEnumeration(schema, "MultiPurposeTokenType",
                       {{"ReinstallationPassphrase", MultipurposeTokenType::ReinstallationPassphrase},
                        {"SoftwareServiceAgreement", MultipurposeTokenType::SoftwareServiceAgreement}});
    DeclareEnumeration(schema, "AmazonSesVerificationState", {{"NotVerified", 0}, {"Verified", 1}});

    TableDeclaration token(schema, MultiPurposeTokenTableName());
    token.Enumeration("TokenType", "MultiPurposeTokenType").Immutable();
    token.Add("CreationTime", FieldType::Time).Immutable();
    token.Text("Token", 36).Immutable();
    token.Text("Parameters", 1000).Immutable();
    token.UniqueIndex({"TokenType", "Token"});

    TableDeclaration ses(schema, AmazonSesVerificationTableName());
    ses.Text("EmailAddress", 255).CaseInsensitive().Immutable();
    ses.Text("Endpoint", 255).CaseInsensitive();
    ses.Enumeration("State", "AmazonSesVerificationState");
    ses.Add("ModificationTime", FieldType::Time);
    ses.UniqueIndex({"EmailAddress"});
    ses.Index({"Endpoint"});

    TableDeclaration deployment(schema, AutoDeploymentHistoryTableName());
    deployment.Add("AccountId", FieldType::Id).References(AccountTableName()).Immutable();
    deployment.Text("DeploymentKey", 1024);
    deployment.UniqueIndex({"AccountId"});

    TableDeclaration fingerprint(schema, EncryptionKeyFingerprintTableName());
    fingerprint.Add("AccountId", FieldType::Id).References(AccountTableName()).Immutable();
    fingerprint.Text("Fingerprint", 64);
    fingerprint.Text("Salt", 32);
    fingerprint.UniqueIndex({"AccountId"});

    // An answer given by a representative names no user, and an answer not
    // yet given has no times: those columns hold NULL for "unset".
    TableDeclaration eula(schema, EulaTableName());
    eula.Add("PartnerId", FieldType::Id).References(PartnerTableName()).Immutable();
    eula.Add("UserId", FieldType::Id).Nullable().References(UserTableName()).CheckedAtStatement();
    eula.Text("RepresentativeName", 255);
    eula.Text("RepresentativeRole", 255);
    eula.Add("AcceptanceTime", FieldType::Time).Nullable();
    eula.Add("PostponementTime", FieldType::Time).Nullable();
    eula.Add("DeclinementTime", FieldType::Time).Nullable();
    eula.UniqueIndex({"PartnerId"});
    eula.Index({"UserId"});

    TableDeclaration invitation(schema, InvitationLinkTableName());
    invitation.Add("PartnerId", FieldType::Id).References(PartnerTableName()).Immutable();
    invitation.Text("Link", 4096);
    invitation.UniqueIndex({"PartnerId"});

    // A limit the partner has not set is NULL (-1 in the record), so the
    // default record can be stored and migrated.
    TableDeclaration defragmentation(schema, DefragmentationOptionTableName());
    defragmentation.Add("PartnerId", FieldType::Id).References(PartnerTableName()).Immutable();
    defragmentation.Add("LowStorageEfficiencyLimit", FieldType::Quantity).Nullable();
    defragmentation.Add("HighStorageEfficiencyLimit", FieldType::Quantity).Nullable();
    defragmentation.Add("CabinetEfficiencyLimit", FieldType::Quantity).Nullable();
    defragmentation.Add("CabinetCountLimit", FieldType::Quantity).Nullable();
    defragmentation.UniqueIndex({"PartnerId"});
}
