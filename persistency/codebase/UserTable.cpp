/*
 * Describes the user table: its current fields and indexes, six conversions from older file
 * structures, and the mapping between a record and UserInfo. Reads and writes address fields by
 * position through UserTableField. Writes take a writeAll flag that decides whether an absent
 * value leaves the stored field alone or resets it to zero or empty. Two fields are derived on
 * write: the email hash, which EmailAddressHash_tag indexes, and a salted password hash stored
 * next to the clear password.
 */
#include "persistency/codebase/UserTable.h"

#include <cctype>

#include "codebase/IndexInfo.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/StoredSecrets.h"
#include "core/util/Hashers.h"
#include "persistency/codebase/OptionalFieldWriters.h"
#include "persistency/codebase/PersistencyFrame.h"

const char kUserTableName[] = "user";

namespace {

// Positions in kUserTableFields, in the same order; ReadUserRecord and WriteUserRecord rely on
// this.
enum UserTableField {
    kUserId = 0,
    kUserPartnerId,
    kUserName,
    kUserPassword,
    kUserRoleId,
    kUserEmAddr,
    kUserEmAddrHash,
    kUserFstLogTime,
    kUserLstLogTime,
    kUserDcaStatus,
    kUserDcaGuid,
    kUserDcaInfo,
    kUserPwdHash,
    kUserFlags,
    kUserFirstName,
    kUserLastName,
    kUserTitle,
    kUserPhNum,
};

const FieldInfo kUserTableFields[] = {
    {"Id", FieldInfo::Int32},          {"PartnerId", FieldInfo::Int32},     {"Name", FieldInfo::Character, 52},
    {"Password", FieldInfo::Character, 52}, {"RoleId", FieldInfo::Int32}, {"EmAddr", FieldInfo::Memo},
    {"EmAddrHash", FieldInfo::Character, 16}, {"FstLogTime", FieldInfo::Int32}, {"LstLogTime", FieldInfo::Int32},
    {"DcaStatus", FieldInfo::Numeric, 1}, {"DcaGuid", FieldInfo::Character, 52},
    {"DcaInfo", FieldInfo::Character, 52}, {"PwdHash", FieldInfo::Character, 52}, {"Flags", FieldInfo::Int32},
    {"FirstName", FieldInfo::Memo},    {"LastName", FieldInfo::Memo},       {"Title", FieldInfo::Memo},
    {"PhNum", FieldInfo::Memo},
};

// PtnNam_tag combines PartnerId and Name and is flagged Unique and SkipDeleted. The email-hash tag
// also skips deleted records, and Nam_tag is a substring index on Name.
void AddUserTableTags(TableStructure& structure) {
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    auto partnerName = std::make_shared<IndexInfo>("PtnNam_tag", IIndexInfo::SkipDeleted | IIndexInfo::Unique);
    partnerName->AddItem("PartnerId", IndexInfo::None, -1, 10, 1).AddItem("Name", IndexInfo::None, 3, 50, 1);
    structure.AddIndex(partnerName);
    auto emailHash = std::make_shared<IndexInfo>("EmailAddressHash_tag", IIndexInfo::SkipDeleted);
    emailHash->AddItem("EmAddrHash", IndexInfo::None, -1, 0, 1);
    structure.AddIndex(emailHash);
    AddSubstringIndex(structure, "Nam_tag", "Name", 1, 50);
}

// These fields exist only in older structures. DuoAuth and AuthName are added by the first
// conversion and dropped by the fourth. ContPersId is dropped by the sixth, and so is FullName,
// which the second added. They are named once here because the history uses them on both sides of
// a change.
const FieldInfo kUserDuoAuth("DuoAuth", FieldInfo::Numeric, 1);
const FieldInfo kUserAuthName("AuthName", FieldInfo::Character, 52);
const FieldInfo kUserContPersId("ContPersId", FieldInfo::Int32);
const FieldInfo kUserFullName("FullName", FieldInfo::Character, 52);

// Fixed-size fields and memo fields need different copy calls, so the two lists are kept apart.
void CopyUserFields(ICodeBaseTable& from, ICodeBaseTable& to, std::initializer_list<const char*> fixed,
                    std::initializer_list<const char*> memos) {
    for (const char* name : fixed) {
        to.CopyField(from, name);
    }
    for (const char* name : memos) {
        to.CopyMemoField(from, name);
    }
}

// Used by the second conversion to fill the new EmAddrHash from the address already stored.
void SetUserEmailHash(ICodeBaseTable& table, const std::string& emailAddress) {
    const std::string hash = ComputeEmailAddressHash(emailAddress);
    table.SetBytes("EmAddrHash", hash.data(), hash.size());
}

// Each AddVersion lambda copies the fields that both structures share and fills the ones the next
// structure adds. The AddFieldChange calls after it list those additions and removals. Conversions
// are listed oldest first: for example, the fifth derives PwdHash from the clear Password, and the
// sixth moves FullName into LastName.
std::unique_ptr<TableStructureHistory> BuildUserTableHistory() {
    auto history = std::make_unique<TableStructureHistory>();
    const std::string v0 = "E418F49324755D0329F7";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyUserFields(from, to, {"Id", "PartnerId", "Name", "Password", "RoleId", "ContPersId"}, {});
            to.SetInt32("DuoAuth", 0);
            to.SetString("AuthName", "");
            to.SetMemoValue("EmAddr", "");
        },
        v0);
    history->AddFieldChange(std::nullopt, kUserDuoAuth, v0, "");
    history->AddFieldChange(std::nullopt, kUserAuthName, v0, "");
    history->AddFieldChange(std::nullopt, FieldInfo("EmAddr", FieldInfo::Memo), v0, "");

    const std::string v1 = "A44A4B1C254DBD6E9B0D";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyUserFields(from, to, {"Id", "PartnerId", "Name", "Password", "RoleId", "ContPersId", "DuoAuth",
                                      "AuthName"},
                           {"EmAddr"});
            SetUserEmailHash(to, from.GetMemoValue("EmAddr"));
            to.SetString("FullName", "");
        },
        v1);
    history->AddFieldChange(std::nullopt, FieldInfo("EmAddrHash", FieldInfo::Character, 16), v1, "");
    history->AddFieldChange(std::nullopt, kUserFullName, v1, "");

    const std::string v2 = "F5C071F7A9D495894FB2";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyUserFields(from, to, {"Id", "PartnerId", "Name", "Password", "RoleId", "ContPersId", "DuoAuth",
                                      "AuthName", "EmAddrHash", "FullName"},
                           {"EmAddr"});
            // Converted users get login times of 0, which ReadUserRecord turns into
            // UnixTime::FromSeconds(0).
            to.SetInt32("FstLogTime", 0);
            to.SetInt32("LstLogTime", 0);
        },
        v2);
    history->AddFieldChange(std::nullopt, FieldInfo("FstLogTime", FieldInfo::Int32), v2, "");
    history->AddFieldChange(std::nullopt, FieldInfo("LstLogTime", FieldInfo::Int32), v2, "");

    const std::string v3 = "0A783708EA43B1007616";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyUserFields(from, to, {"Id", "PartnerId", "Name", "Password", "RoleId", "ContPersId", "EmAddrHash",
                                      "FullName", "FstLogTime", "LstLogTime"},
                           {"EmAddr"});
            to.SetString("DcaGuid", "");
            to.SetInt32("DcaStatus", 0);
            to.SetString("DcaInfo", "");
        },
        v3);
    history->AddFieldChange(kUserDuoAuth, std::nullopt, v3, "");
    history->AddFieldChange(kUserAuthName, std::nullopt, v3, "");
    history->AddFieldChange(std::nullopt, FieldInfo("DcaStatus", FieldInfo::Numeric, 1), v3, "");
    history->AddFieldChange(std::nullopt, FieldInfo("DcaGuid", FieldInfo::Character, 52), v3, "");
    history->AddFieldChange(std::nullopt, FieldInfo("DcaInfo", FieldInfo::Character, 52), v3, "");

    const std::string v4 = "D73DE583E006EB7680B7";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyUserFields(from, to, {"Id", "PartnerId", "Name", "Password", "RoleId", "ContPersId", "EmAddrHash",
                                      "FullName", "FstLogTime", "LstLogTime", "DcaStatus", "DcaGuid", "DcaInfo"},
                           {"EmAddr"});
            // Hashes the clear password, so converted users carry a PwdHash just like users
            // written by WriteUserRecord.
            to.SetString("PwdHash", ComputeSaltedHash(from.GetString("Password")));
        },
        v4);
    history->AddFieldChange(std::nullopt, FieldInfo("PwdHash", FieldInfo::Character, 52), v4, "");

    const std::string v5 = "42F2407B8D5AC803C665";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyUserFields(from, to, {"Id", "PartnerId", "Name", "Password", "RoleId", "EmAddrHash", "FstLogTime",
                                      "LstLogTime", "DcaStatus", "DcaGuid", "DcaInfo", "PwdHash"},
                           {"EmAddr"});
            to.SetInt32("Flags", 0);
            to.SetMemoValue("FirstName", "");
            // The whole old full name becomes LastName, and ReadUserRecord reads LastName into
            // UserInfo::FullName, so the value carries through.
            to.SetMemoValue("LastName", from.GetString("FullName"));
            to.SetMemoValue("Title", "");
            to.SetMemoValue("PhNum", "");
        },
        v5);
    history->AddFieldChange(kUserContPersId, std::nullopt, v5, "");
    history->AddFieldChange(kUserFullName, std::nullopt, v5, "");
    history->AddFieldChange(std::nullopt, FieldInfo("Flags", FieldInfo::Int32), v5, "");
    for (const char* memo : {"FirstName", "LastName", "Title", "PhNum"}) {
        history->AddFieldChange(std::nullopt, FieldInfo(memo, FieldInfo::Memo), v5, "");
    }
    return history;
}

NameText ReadUserNonEmptyText(const ICodeBaseTable& table, int position) {
    // An empty stored text fails here, as the record cannot carry it.
    return NameText(OptionalNonEmptyString(table.GetString(position)));
}

// Handles three cases: a present value is written, an absent value with writeAll resets the field
// to 0, and an absent value otherwise leaves the stored field unchanged.
void WriteUserInteger(ICodeBaseTable& table, int position, bool present, int32_t value, bool writeAll) {
    if (present) {
        table.SetInt32(position, value);
    } else if (writeAll) {
        table.SetInt32(position, 0);
    }
}

// Handles the same three cases as WriteUserInteger, but a present time is written as seconds
// through SetInt32Time. The assert checks that the position still holds an Int32 field.
void WriteUserLoginTime(ICodeBaseTable& table, int position, const OptionalValue<UnixTime>& time, bool writeAll) {
    QUINDLE_ASSERT(table.GetFieldByPosition(position).Type == FieldInfo::Int32);
    if (time.IsPresent()) {
        SetInt32Time(table, position, time.Value().Seconds());
    } else if (writeAll) {
        table.SetInt32(position, 0);
    }
}

}  // namespace

const TableStructure& UserTableStructure() {
    static const StaticTableStructure structure(kUserTableFields, std::size(kUserTableFields), AddUserTableTags);
    return structure;
}

const TableStructureHistory& UserTableHistory() {
    static const std::unique_ptr<TableStructureHistory> history = BuildUserTableHistory();
    return *history;
}

// Lower-cases byte by byte before hashing, so addresses that differ only in case share one hash.
// The unsigned char cast keeps std::tolower defined for bytes above 127. An empty address yields
// an empty string rather than a hash.
std::string ComputeEmailAddressHash(const std::string& emailAddress) {
    if (emailAddress.empty()) {
        return {};
    }
    std::string lower = emailAddress;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::unique_ptr<IHasher> hasher = CreateHasher(kHasherHaval3x128);
    return HashData(*hasher, lower);
}

// Reads every field except the password. The LastName column goes into FullName, and Flags keeps
// only the low nine bits, so a stored 0x3FF reads as 0x1FF.
void ReadUserRecord(const ICodeBaseTable& table, UserInfo& user) {
    user.Id = table.GetInt32(kUserId);
    user.PartnerId = table.GetInt32(kUserPartnerId);
    user.RoleId = table.GetInt32(kUserRoleId);
    user.DoubleCheckStatus = static_cast<DoubleCheckState::Enum>(table.GetInt32(kUserDcaStatus));
    user.Name = ReadUserNonEmptyText(table, kUserName);
    user.DoubleCheckedUserGuid = table.GetString(kUserDcaGuid);
    user.DoubleCheckDeviceInfo = table.GetString(kUserDcaInfo);
    user.EmailAddress = table.GetMemoValue(kUserEmAddr);
    user.FirstLoginTime = UnixTime::FromSeconds(table.GetInt32(kUserFstLogTime));
    user.LastLoginTime = UnixTime::FromSeconds(table.GetInt32(kUserLstLogTime));
    user.Flags = UserFlagSet::FromRaw(static_cast<uint32_t>(table.GetInt32(kUserFlags)) & 0x1FF);
    user.FirstName = table.GetMemoValue(kUserFirstName);
    user.FullName = table.GetMemoValue(kUserLastName);
    user.Title = table.GetMemoValue(kUserTitle);
    user.PhoneNumber = table.GetMemoValue(kUserPhNum);
}

// Password receives the clear text stored in the Password field.
void ReadUserRecordWithPassword(const ICodeBaseTable& table, UserInfo& user) {
    ReadUserRecord(table, user);
    user.Password = ReadUserNonEmptyText(table, kUserPassword);
}

// Password receives the stored PwdHash instead of the clear text.
void ReadUserRecordWithPasswordHash(const ICodeBaseTable& table, UserInfo& user) {
    ReadUserRecord(table, user);
    user.Password = ReadUserNonEmptyText(table, kUserPwdHash);
}

// Never writes Id; the caller seeks or appends the record first. EmAddrHash is rewritten whenever
// EmailAddress is present or writeAll is set, and PwdHash whenever Password is present or writeAll
// is set. With writeAll false, every absent field keeps its stored value.
void WriteUserRecord(ICodeBaseTable& table, const UserInfo& user, bool writeAll) {
    WriteUserInteger(table, kUserPartnerId, user.PartnerId.IsPresent(), user.PartnerId.Value(), writeAll);
    WriteUserInteger(table, kUserRoleId, user.RoleId.IsPresent(), user.RoleId.Value(), writeAll);
    WriteUserInteger(table, kUserDcaStatus, user.DoubleCheckStatus.IsPresent(), user.DoubleCheckStatus.Value(),
                     writeAll);
    WriteUserInteger(table, kUserFlags, user.Flags.IsPresent(), static_cast<int32_t>(user.Flags.Value().ToRaw()),
                     writeAll);
    WriteOptionalTextField(table, kUserName, user.Name, writeAll);
    WriteOptionalTextField(table, kUserPassword, user.Password, writeAll);
    SetOptionalTextField(table, kUserDcaGuid, user.DoubleCheckedUserGuid, writeAll);
    SetOptionalTextField(table, kUserDcaInfo, user.DoubleCheckDeviceInfo, writeAll);
    SetOptionalStringField(table, kUserEmAddr, user.EmailAddress, writeAll);
    SetOptionalStringField(table, kUserFirstName, user.FirstName, writeAll);
    SetOptionalStringField(table, kUserLastName, user.FullName, writeAll);
    SetOptionalStringField(table, kUserTitle, user.Title, writeAll);
    SetOptionalStringField(table, kUserPhNum, user.PhoneNumber, writeAll);
    if (user.EmailAddress.IsPresent() || writeAll) {
        const std::string hash = ComputeEmailAddressHash(user.EmailAddress.Value());
        table.SetBytes(kUserEmAddrHash, hash.data(), hash.size());
    }
    WriteUserLoginTime(table, kUserFstLogTime, user.FirstLoginTime, writeAll);
    WriteUserLoginTime(table, kUserLstLogTime, user.LastLoginTime, writeAll);
    if (user.Password.IsPresent() || writeAll) {
        table.SetString(kUserPwdHash, ComputeSaltedHash(user.Password.Value().Get()));
    }
}
