/*
 * Maps the "account" table onto AccountInfo and AccountPlacement. A field list and an index set
 * define the table's layout, and free read and write functions move each member to or from the
 * field at a fixed position. Positions come from two enums, AccountField for the fields named
 * outside this file and a local one for the rest, and both must agree with the order of
 * kAccountTableFields. The writers take a writeAll flag: an absent member is then stored as 0 or
 * empty, otherwise its field keeps its stored value. The readers turn some of those zeroes and
 * empties back into absent members.
 */
#include "persistency/codebase/AccountTable.h"

#include <iterator>

#include "core/logging/AssertionHook.h"
#include "persistency/codebase/OptionalFieldWriters.h"
#include "persistency/codebase/PersistencyFrame.h"

const char kAccountTableName[] = "account";

namespace {

// Positions of the fields addressed only in this file. Each value is the index of its entry in
// kAccountTableFields; ExpirTm, for example, is the sixth entry, so 5.
enum AccountTableField {
    kAccountExpirTm = 5,
    kAccountProductId = 7,
    kAccountLocationId = 8,
    kAccountExpSize = 13,
    kAccountFeatSet = 14,
    kAccountFlags = 15,
    kAccountStorLocId = 17,
    kAccountAccGrId = 19,
    kAccountOwnUserId = 20,
    kAccountStorageId = 21,
    kAccountNameAlias = 22,
};

// The layout of a record, in position order. Moving or inserting an entry shifts every later
// position, and both enums then point at the wrong fields. Character fields are 52 wide.
const FieldInfo kAccountTableFields[] = {
    {"Id", FieldInfo::Int32},          {"Name", FieldInfo::Character, 52},  {"Password", FieldInfo::Character, 52},
    {"Token", FieldInfo::Character, 52}, {"CreatTm", FieldInfo::Int32},     {"ExpirTm", FieldInfo::Int32},
    {"PartnerId", FieldInfo::Int32},   {"ProductId", FieldInfo::Int32},     {"LocationId", FieldInfo::Int32},
    {"CabNodId", FieldInfo::Int32},    {"HomNodId", FieldInfo::Int32},      {"CabStorId", FieldInfo::Int32},
    {"HomStorId", FieldInfo::Int32},   {"ExpSize", FieldInfo::Int64},       {"FeatSet", FieldInfo::Memo},
    {"Flags", FieldInfo::Int32},       {"Licence", FieldInfo::Numeric, 1},  {"StorLocId", FieldInfo::Int32},
    {"RemTm", FieldInfo::Int32},       {"AccGrId", FieldInfo::Int32},       {"OwnUserId", FieldInfo::Int32},
    {"StorageId", FieldInfo::Int32},   {"NameAlias", FieldInfo::Character, 52}, {"ProfileId", FieldInfo::Int32},
};

// NmPw_tag is unique and skips deleted records, so two live accounts cannot share the same name
// and password pair. Token_tag indexes part of the token, and the other tags each index a single
// field.
void AddAccountTableTags(TableStructure& structure) {
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    AddSingleFieldIndex(structure, "PtnId_tag", "PartnerId", 1);
    AddSubstringIndex(structure, "Token_tag", "Token", 2, 50);
    auto namePassword = std::make_shared<IndexInfo>("NmPw_tag", IIndexInfo::SkipDeleted | IIndexInfo::Unique);
    namePassword->AddItem("Name", IndexInfo::None, 3, 50, 1).AddItem("Password", IndexInfo::None, 3, 50, 1);
    structure.AddIndex(namePassword);
    AddSingleFieldIndex(structure, "CabSt_tag", "CabStorId", 1);
    AddSingleFieldIndex(structure, "HomSt_tag", "HomStorId", 1);
    AddSingleFieldIndex(structure, "PrfId_tag", "ProfileId", 1);
}

// A present value is stored, and an absent one with writeAll stores 0. An absent one without
// writeAll leaves the field as stored, which lets a partial update touch only the members it
// carries.
void WriteAccountInteger(ICodeBaseTable& table, int position, const OptionalValue<int32_t>& member, bool writeAll) {
    if (member.IsPresent()) {
        table.SetInt32(position, member.Value());
    } else if (writeAll) {
        table.SetInt32(position, 0);
    }
}

void WriteAccountTime(ICodeBaseTable& table, int position, const OptionalValue<UnixTime>& time, bool writeAll) {
    // SetInt32Time writes seconds into a 32-bit field, so the target field must be Int32.
    QUINDLE_ASSERT(table.GetFieldByPosition(position).Type == FieldInfo::Int32);
    if (time.IsPresent()) {
        SetInt32Time(table, position, time.Value().Seconds());
    } else if (writeAll) {
        table.SetInt32(position, 0);
    }
}

// A stored 0, which is what a writeAll of an absent time leaves, reads back as the time at 0
// seconds and not as an absent value.
UnixTime ReadAccountTime(const ICodeBaseTable& table, int position) {
    return UnixTime::FromSeconds(table.GetInt32(position));
}

}  // namespace

// Built once on the first call; every later call returns the same object.
const TableStructure& AccountTableStructure() {
    static const StaticTableStructure structure(kAccountTableFields, std::size(kAccountTableFields),
                                                AddAccountTableTags);
    return structure;
}

void ReadAccountRecord(const ICodeBaseTable& table, AccountInfo& account) {
    account.Id = table.GetInt32(AccountField::Id);
    account.Name = NameText(OptionalNonEmptyString(table.GetString(AccountField::Name)));
    account.Password = NameText(OptionalNonEmptyString(table.GetString(AccountField::Password)));
    account.Token = NameText(OptionalNonEmptyString(table.GetString(AccountField::Token)));
    account.CreationTime = ReadAccountTime(table, AccountField::CreatTm);
    account.ExpirationTime = ReadAccountTime(table, kAccountExpirTm);
    account.PartnerId = table.GetInt32(AccountField::PartnerId);
    account.ProductId = table.GetInt32(kAccountProductId);
    account.LocationId = table.GetInt32(kAccountLocationId);
    account.ExpectedBackupSize = table.GetInt64(kAccountExpSize);
    // Only the lowest three bits reach AccountFlagSet; a stored 0x0D, for instance, reads as 0x5.
    account.Flags = AccountFlagSet::FromRaw(static_cast<uint32_t>(table.GetInt32(kAccountFlags)) & 0x7);
    account.Features = table.GetMemoValue(kAccountFeatSet);
    account.StorageLocationId = table.GetInt32(kAccountStorLocId);
    account.RemovalTime = table.GetUnixTime(AccountField::RemTm);
    account.AccountGroupId = table.GetInt32(kAccountAccGrId);
    account.OwnUserId = table.GetInt32(kAccountOwnUserId);
    account.StorageId = table.GetInt32(kAccountStorageId);
    // An empty alias leaves account.NameAlias as it was before the call.
    const std::string alias = table.GetString(kAccountNameAlias);
    if (!alias.empty()) {
        account.NameAlias = NameText(OptionalNonEmptyString(alias));
    }
    // A stored 0 likewise keeps the member's earlier value.
    const int32_t profileId = table.GetInt32(AccountField::ProfileId);
    if (profileId != 0) {
        account.ProfileId = profileId;
    }
}

void ReadAccountPlacement(const ICodeBaseTable& table, AccountPlacement& placement) {
    placement.CabinetAccountNodeId = table.GetInt32(AccountField::CabNodId);
    placement.HomeAccountNodeId = table.GetInt32(AccountField::HomNodId);
    placement.CabinetStorageNodeId = table.GetInt32(AccountField::CabStorId);
    placement.HomeStorageNodeId = table.GetInt32(AccountField::HomStorId);
}

// No commit happens here.
void WriteAccountRecord(ICodeBaseTable& table, const AccountInfo& account, bool writeAll) {
    WriteOptionalTextField(table, AccountField::Name, account.Name, writeAll);
    WriteOptionalTextField(table, AccountField::Password, account.Password, writeAll);
    WriteOptionalTextField(table, AccountField::Token, account.Token, writeAll);
    WriteAccountTime(table, AccountField::CreatTm, account.CreationTime, writeAll);
    WriteAccountTime(table, kAccountExpirTm, account.ExpirationTime, writeAll);
    WriteAccountInteger(table, AccountField::PartnerId, account.PartnerId, writeAll);
    WriteAccountInteger(table, kAccountProductId, account.ProductId, writeAll);
    WriteAccountInteger(table, kAccountLocationId, account.LocationId, writeAll);
    // ExpectedBackupSize goes to a 64-bit field, so it cannot use WriteAccountInteger.
    if (account.ExpectedBackupSize.IsPresent()) {
        table.SetInt64(kAccountExpSize, account.ExpectedBackupSize.Value());
    } else if (writeAll) {
        table.SetInt64(kAccountExpSize, 0);
    }
    if (account.Flags.IsPresent()) {
        // The raw flag bits are stored as a signed 32-bit value, and the reader masks all but the
        // low three bits.
        table.SetInt32(kAccountFlags, static_cast<int32_t>(account.Flags.Value().ToRaw()));
    } else if (writeAll) {
        table.SetInt32(kAccountFlags, 0);
    }
    SetOptionalStringField(table, kAccountFeatSet, account.Features, writeAll);
    WriteAccountInteger(table, kAccountStorLocId, account.StorageLocationId, writeAll);
    WriteAccountInteger(table, kAccountAccGrId, account.AccountGroupId, writeAll);
    WriteAccountInteger(table, kAccountOwnUserId, account.OwnUserId, writeAll);
    WriteAccountInteger(table, kAccountStorageId, account.StorageId, writeAll);
    // An alias that is present but not specified is treated as absent. With writeAll it is stored
    // empty, and ReadAccountRecord then leaves it absent.
    if (account.NameAlias.IsPresent() && account.NameAlias.Value().IsSpecified()) {
        table.SetString(kAccountNameAlias, account.NameAlias.Value().Get());
    } else if (writeAll) {
        table.SetString(kAccountNameAlias, "");
    }
    // With writeAll an absent ProfileId is stored as 0, which ReadAccountRecord treats as no
    // profile.
    WriteAccountInteger(table, AccountField::ProfileId, account.ProfileId, writeAll);
    table.SetInt32(AccountField::RemTm, 0);
}

// Each of the four node ids follows the same present/absent rule as WriteAccountInteger.
void WriteAccountPlacement(ICodeBaseTable& table, const AccountPlacement& placement, bool writeAll) {
    WriteAccountInteger(table, AccountField::CabNodId, placement.CabinetAccountNodeId, writeAll);
    WriteAccountInteger(table, AccountField::HomNodId, placement.HomeAccountNodeId, writeAll);
    WriteAccountInteger(table, AccountField::CabStorId, placement.CabinetStorageNodeId, writeAll);
    WriteAccountInteger(table, AccountField::HomStorId, placement.HomeStorageNodeId, writeAll);
}
