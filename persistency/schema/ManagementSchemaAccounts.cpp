/*
 * Declares the account enumerations, the account table, and the table that ties accounts to
 * storage nodes in their roles.
 */
#include "model/AccountInfo.h"
#include "model/Enumerations.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/schema/TableDeclaration.h"

// Account rows are never deleted: "RemovalTime" 0 marks the active row, so the
// unique index on name, password and removal time allows one active account
// per name and password and any number of removed ones.
void DeclareAccountTables(SchemaDefinition& schema) {
    DeclareEnumeration(schema, "AccountType",
                       {{"Undefined", AccountType::Undefined},
                        {"Halvorn", AccountType::Halvorn},
                        {"CloudToCloud", AccountType::CloudToCloud}});
    // Declared here, ahead of the node table whose NodeRole column names it; unlike AccountType it
    // has no Undefined name.
    DeclareEnumeration(schema, "StorageNodeRole",
                       {{"Home", StorageNodeRole::Home},
                        {"Cabs", StorageNodeRole::Cabs},
                        {"Reserve", StorageNodeRole::Reserve},
                        {"Temporary", StorageNodeRole::Temporary}});

    TableDeclaration account(schema, AccountTableName());
    account.Text("Name", 50);
    account.Text("Password", 50);
    // Token and Type cannot change once the row exists, and the unique index on Token below makes
    // Token a key for at most one row.
    account.Text("Token", 36).Immutable();
    account.Enumeration("Type", "AccountType").Immutable();
    // CreationTime cannot change, while ExpirationTime and RemovalTime stay writable for later
    // updates.
    account.Add("CreationTime", FieldType::Time).Immutable();
    account.Add("ExpirationTime", FieldType::Time);
    account.Add("PartnerId", FieldType::Integer);
    account.Add("ProductId", FieldType::Integer);
    account.Add("LocationId", FieldType::Integer);
    account.Add("ExpectedBackupSize", FieldType::Size).Nullable();
    account.Text("Features", 255).Nullable();
    account.Add("Flags", FieldType::Flags).Nullable();
    account.Add("StorageLocationId", FieldType::Integer).Nullable();
    account.Add("RemovalTime", FieldType::Time);
    account.Add("AccountGroupId", FieldType::Integer).Nullable();
    account.Add("OwnUserId", FieldType::Integer).Nullable();
    account.Add("StorageId", FieldType::Integer).Nullable();
    account.Text("NameAlias", 255).Nullable();
    account.Add("ProfileId", FieldType::Integer).Nullable();
    account.Add("CabinetAccountNodeId", FieldType::Integer).Nullable();
    account.Add("HomeAccountNodeId", FieldType::Integer).Nullable();
    account.Add("CabinetStorageNodeId", FieldType::Integer).Nullable();
    account.Add("HomeStorageNodeId", FieldType::Integer).Nullable();
    // Single-column indexes for lookups of accounts by partner, by either storage node and by
    // profile.
    account.Index({"PartnerId"});
    account.Index({"CabinetStorageNodeId"});
    account.Index({"HomeStorageNodeId"});
    account.Index({"ProfileId"});
    account.UniqueIndex({"Token"});
    account.UniqueIndex({"Name", "Password", "RemovalTime"});

    // AccountId is a plain id: this table declares no foreign keys.
    TableDeclaration node(schema, AccountNodeTableName());
    // Both ids are typed Id here, while the account table holds its own node ids as Integer.
    node.Add("AccountId", FieldType::Id).Immutable();
    node.Add("StorageNodeId", FieldType::Id);
    node.Text("StorageNodeGuid", 36);
    node.Enumeration("NodeRole", "StorageNodeRole");
    node.Add("Flags", FieldType::Flags).Nullable();
    node.Add("Priority", FieldType::Integer).Nullable();
    // Each storage node guid appears in at most one row.
    node.UniqueIndex({"StorageNodeGuid"});
    // The leading StorageNodeId lets this index also serve lookups by node alone, which is why no
    // separate node index is declared.
    node.Index({"StorageNodeId", "NodeRole"});
    node.Index({"AccountId"});
}
