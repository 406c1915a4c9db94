/*
 * Stores account profiles in one table: an id, a partner id, a name, a version and the settings as
 * a JSON document in a memo field. Each public method does its work inside RunPersistencyOperation
 * and calls EnsureOpen before touching the table. ReadAccountProfile and WriteAccountProfile map
 * between the record the table stands on and AccountProfileInfo. Lookups by id go through
 * FindProfile, which stands the table on the record before a read, modify or delete. The
 * enumerations hand the shared table to a cursor enumerator that reads each record with the same
 * reader.
 */
#include "persistency/codebase/AccountProfilePersistencyCodeBase.h"

#include <iterator>

#include "codebase/SearchKey.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/JsonText.h"
#include "persistency/codebase/PersistencyFrame.h"
#include "persistency/schema/AccountProfileDataJson.h"

namespace {

// Field positions in the order of kAccountProfileFields below; every read and write uses them as
// column numbers, so the two lists must stay in step.
enum AccountProfileField { kProfileId = 0, kProfilePartnerId, kProfileName, kProfileVersion, kProfileData };

// The record layout: Name is a character field of width 202, and Profile is a memo that holds the
// JSON text.
const FieldInfo kAccountProfileFields[] = {
    {"Id", FieldInfo::Int32},   {"PartnerId", FieldInfo::Int32}, {"Name", FieldInfo::Character, 202},
    {"Version", FieldInfo::Int32}, {"Profile", FieldInfo::Memo},
};

// Built once, on first use, as a function-local static and shared by every open; its two index
// tags are on Id and on PartnerId.
const TableStructure& AccountProfileStructure() {
    static const StaticTableStructure structure(kAccountProfileFields, std::size(kAccountProfileFields),
                                                [](TableStructure& s) {
                                                    AddSingleFieldIndex(s, "Id_tag", "Id", 2);
                                                    AddSingleFieldIndex(s, "PtnId_tag", "PartnerId", 1);
                                                });
    return structure;
}

// Fills profile from the current record. Id, PartnerId and Version are always set; Name and
// ProfileData are set only when the record holds them.
void ReadAccountProfile(ICodeBaseTable& table, AccountProfileInfo& profile) {
    profile.Id = table.GetInt32(kProfileId);
    profile.PartnerId = table.GetInt32(kProfilePartnerId);
    profile.Version = table.GetInt32(kProfileVersion);
    // A profile stored without a name reads without one, rather than
    // failing every read of the record.
    const std::string name = table.GetString(kProfileName);
    if (!name.empty()) {
        profile.Name = NameText(OptionalNonEmptyString(name));
    }
    const std::string text = table.GetMemoValue(kProfileData);
    // An empty memo means no settings: ProfileData stays absent rather than becoming an empty
    // document.
    if (text.empty()) {
        return;
    }
    Json::Value json;
    // Only an object can hold profile settings; anything else is as
    // unreadable as a text that is no JSON.
    if (!ParseJsonText(text, json) || !json.isObject()) {
        throw DatabaseLogicalException(
            (MessageStream() << "[AccountProfilePersistencyCodeBase] Account profile data can not be recognized."
                             << " (table " << table.GetName() << ", record #" << profile.Id.Value() << ")")
                .GetText());
    }
    // profile.ProfileData is assigned only after the whole document has been read into a local.
    AccountProfileData data;
    ReadAccountProfileDataFromJson(json, data);
    profile.ProfileData = data;
}

// Writes only the fields present in profile onto the current record, so absent ones keep what the
// record holds, and UpdateAccountProfile can apply a partial change. Id is never written here; the
// callers set it. A present name that is not specified is skipped like an absent one.
void WriteAccountProfile(ICodeBaseTable& table, const AccountProfileInfo& profile) {
    if (profile.PartnerId.IsPresent()) {
        table.SetInt32(kProfilePartnerId, profile.PartnerId.Value());
    }
    if (profile.Name.IsPresent() && profile.Name.Value().IsSpecified()) {
        table.SetString(kProfileName, profile.Name.Value().Get());
    }
    if (profile.Version.IsPresent()) {
        table.SetInt32(kProfileVersion, profile.Version.Value());
    }
    if (profile.ProfileData.IsPresent()) {
        Json::Value json;
        WriteAccountProfileDataToJson(profile.ProfileData.Value(), json);
        table.SetMemoValue(kProfileData, CompactJsonText(json));
    }
}

}  // namespace

// Members are built in declaration order, so the environment exists before the table is created in
// it; the table is not opened here.
AccountProfilePersistencyCodeBase::AccountProfilePersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()), m_table(factory.CreateTable(*m_environment, "account_profile")) {}

// The table is released before the environment it was created in is destroyed.
AccountProfilePersistencyCodeBase::~AccountProfilePersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void AccountProfilePersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(AccountProfileStructure(), CodeBaseOpenMode::ReadWrite);
}

// The structure history is ignored: the table is only opened, never converted.
void AccountProfilePersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] { EnsureOpen(); });
}

// On success the table stands on the record with the id; otherwise the not-found error is thrown
// with the id in its message.
void AccountProfilePersistencyCodeBase::FindProfile(int32_t id) {
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowEntityNotFoundInCodeBase(MessageStream() << "Account profile # " << id << " is not found in the database");
    }
}

// Takes the next id from the Id field, appends a record, blanks its texts, writes the id and then
// the given fields. Any Id inside profile is ignored, and the new id is returned.
int32_t AccountProfilePersistencyCodeBase::AddAccountProfile(const AccountProfileInfo& profile) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        const int32_t id = m_table->GetNextId(kProfileId);
        auto append = m_table->Append(TableEditOptions{id, true});
        StartWithEmptyTexts(*m_table, AccountProfileStructure());
        m_table->SetInt32(kProfileId, id);
        WriteAccountProfile(*m_table, profile);
        append->Commit();
        return id;
    });
}

void AccountProfilePersistencyCodeBase::UpdateAccountProfile(const AccountProfileInfo& profile) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        // A missing Id is sought as 0, which fails as not found unless a record with id 0 exists.
        const int32_t id = profile.Id.IsPresent() ? profile.Id.Value() : 0;
        FindProfile(id);
        auto modify = m_table->Modify(TableEditOptions{id, true});
        WriteAccountProfile(*m_table, profile);
        modify->Commit();
    });
}

void AccountProfilePersistencyCodeBase::RemoveAccountProfile(int32_t id) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        FindProfile(id);
        // Deletes the record that FindProfile left the table on.
        m_table->Delete(TableEditOptions{id, true})->Commit();
    });
}

AccountProfileInfo AccountProfilePersistencyCodeBase::GetAccountProfile(int32_t id) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        FindProfile(id);
        AccountProfileInfo profile;
        ReadAccountProfile(*m_table, profile);
        return profile;
    });
}

IAccountProfilePersistency::ProfileIterator AccountProfilePersistencyCodeBase::EnumerateAccountProfiles() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // Walks every profile in Id tag order, starting with no key.
        return MakeCursorEnumerator<AccountProfileInfo>(m_table, "Id_tag", "", CodeBaseTableCursor::Forward,
                                                        ReadAccountProfile);
    });
}

IAccountProfilePersistency::ProfileIterator AccountProfilePersistencyCodeBase::EnumeratePartnerAccountProfiles(
    int32_t partnerId) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The partner is judged before the memo is parsed: a bad document of
        // another partner does not end this walk.
        return MakeCursorEnumerator<AccountProfileInfo>(
            m_table, "PtnId_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, partnerId)), kForwardExactCursor,
            [](ICodeBaseTable& table, AccountProfileInfo& profile) {
                // The first stage reads only the partner id, which is all the verdict needs.
                profile.PartnerId = table.GetInt32(kProfilePartnerId);
            },
            [partnerId](ICodeBaseTable&, const AccountProfileInfo& profile) {
                // The walk runs in PartnerId tag order from partnerId's key, so the first record
                // of another partner ends it instead of being skipped.
                return profile.PartnerId.Value() == partnerId ? CursorVerdict::Yield : CursorVerdict::Stop;
            },
            [](ICodeBaseTable& table, AccountProfileInfo& profile) { ReadAccountProfile(table, profile); });
    });
}
