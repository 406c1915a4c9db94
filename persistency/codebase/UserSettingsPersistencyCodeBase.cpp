/*
 * Stores users' saved views and each user's current view, each class owning its own environment
 * and a table created from it. Every public operation runs inside RunPersistencyOperation, takes
 * the environment's mutex, calls EnsureOpen, and then seeks, edits or reads the table. Edits go
 * through an edit scope that is committed as the last step. Enumerations build a cursor over one
 * index tag, with an optional filter, and wrap it with the environment, because the cursor is
 * stepped after the lock taken here has been released. Record layouts and the conversions of older
 * files are defined in UserSettingsTables.
 */
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"

#include <mutex>

#include "codebase/SearchKey.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"
#include "persistency/codebase/UserSettingsTables.h"

namespace {

// Positions 0 and 1 are UserId and SetId in the current-settings structure.
void ReadCurrentUserSettingsRecord(ICodeBaseTable& table, CurrentUserSettingsInfo& settings) {
    settings.UserId = table.GetInt32(0);
    settings.UserSettingsId = table.GetInt32(1);
}

// Has the same shape as ReadCurrentUserSettingsRecord, taking a non-const table, so it can be
// handed to MakeCursorEnumerator as the record reader.
void ReadUserSettingsForCursor(ICodeBaseTable& table, UserSettingsInfo& settings) {
    ReadUserSettingsRecord(table, settings);
}

}  // namespace

// --- Saved views ------------------------------------------------------------

CustomUserSettingsPersistencyCodeBase::CustomUserSettingsPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, kUserSettingsTableName)) {}

// Drops this object's share of the table before the environment that the table was created from is
// destroyed.
CustomUserSettingsPersistencyCodeBase::~CustomUserSettingsPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

// Opens read-write with the current structure only. Converting a file in an older structure is
// left to Open.
void CustomUserSettingsPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(UserSettingsTableStructure(), CodeBaseOpenMode::ReadWrite);
}

// Unlike EnsureOpen, this passes the structure history, so a file in an older structure is
// converted as it is opened.
void CustomUserSettingsPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        m_table->OpenTable(UserSettingsTableStructure(), UserSettingsTableHistory());
    });
}

// Positions the table on the record whose id matches on Id_tag. Callers read or edit that current
// record right after, so this must run under the same lock.
void CustomUserSettingsPersistencyCodeBase::FindSettings(int32_t id) {
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowEntityNotFoundInCodeBase(MessageStream() << "User settings #" << id << " is not found in the database.");
    }
}

// The new id comes from the table, and settings.Id is ignored. The id is written to position 0,
// the id field, because WriteUserSettingsRecord never writes it.
int32_t CustomUserSettingsPersistencyCodeBase::AddUserSettings(const UserSettingsInfo& settings) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->Append(TableEditOptions{id, true});
        // Starts text fields empty, so a name that is absent from settings does not leave the new
        // record's name unset.
        StartWithEmptyTexts(*m_table, UserSettingsTableStructure());
        m_table->SetInt32(0, id);
        WriteUserSettingsRecord(*m_table, settings);
        append->Commit();
        return id;
    });
}

UserSettingsInfo CustomUserSettingsPersistencyCodeBase::GetUserSettingsById(int32_t id) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindSettings(id);
        UserSettingsInfo settings;
        ReadUserSettingsRecord(*m_table, settings);
        return settings;
    });
}

// An absent Id is looked up as 0, so the call throws not-found unless a record has id 0. Only the
// fields present in settings are overwritten, but the JSON value is always rewritten.
void CustomUserSettingsPersistencyCodeBase::ModifyUserSettings(const UserSettingsInfo& settings) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        const int32_t id = settings.Id.IsPresent() ? settings.Id.Value() : 0;
        FindSettings(id);
        auto modify = m_table->Modify(TableEditOptions{id, true});
        WriteUserSettingsRecord(*m_table, settings);
        modify->Commit();
    });
}

// Seeking first makes a missing id throw entity-not-found instead of deleting whichever record is
// current.
void CustomUserSettingsPersistencyCodeBase::RemoveUserSettings(int32_t id) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindSettings(id);
        m_table->Delete(TableEditOptions{id, true})->Commit();
    });
}

// The cursor starts at the first UserId_tag entry equal to userId. The filter returns Stop at the
// first record with another user id, so only that user's views are read. Example: user 4 with
// views 10 and 12 yields both, then stops at the first record of user 5.
IUserSettingsPersistency::UserSettingsIterator CustomUserSettingsPersistencyCodeBase::EnumerateUserSettingsByUserId(
    int32_t userId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<UserSettingsInfo>(
            MakeCursorEnumerator<UserSettingsInfo>(
                m_table, "UserId_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, userId)), kForwardExactCursor,
                ReadUserSettingsForCursor,
                [userId](ICodeBaseTable&, const UserSettingsInfo& settings) {
                    return settings.UserId.IsPresent() && settings.UserId.Value() == userId ? CursorVerdict::Yield
                                                                                             : CursorVerdict::Stop;
                }),
            *m_environment);
    });
}

// Follows the same pattern on Type_tag: it begins at the first Predefined entry and returns Stop
// at the first record of another type.
IUserSettingsPersistency::UserSettingsIterator CustomUserSettingsPersistencyCodeBase::EnumeratePredefinedUserSettings() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<UserSettingsInfo>(
            MakeCursorEnumerator<UserSettingsInfo>(
                m_table, "Type_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, UserViewType::Predefined)),
                kForwardExactCursor, ReadUserSettingsForCursor,
                [](ICodeBaseTable&, const UserSettingsInfo& settings) {
                    return settings.Type.Value() == UserViewType::Predefined ? CursorVerdict::Yield
                                                                             : CursorVerdict::Stop;
                }),
            *m_environment);
    });
}

// No filter is given, so the cursor yields every record it visits on Id_tag, in that tag's order.
IUserSettingsPersistency::UserSettingsIterator CustomUserSettingsPersistencyCodeBase::EnumerateAllUserSettings() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<UserSettingsInfo>(
            MakeCursorEnumerator<UserSettingsInfo>(m_table, "Id_tag", "", kForwardExactCursor,
                                                   ReadUserSettingsForCursor),
            *m_environment);
    });
}

// --- Current views ----------------------------------------------------------

CurrentUserSettingsPersistencyCodeBase::CurrentUserSettingsPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, kCurrentUserSettingsTableName)) {}

// Uses the same teardown order as the saved-views class: the table share is dropped first, then
// the environment is destroyed.
CurrentUserSettingsPersistencyCodeBase::~CurrentUserSettingsPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void CurrentUserSettingsPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(CurrentUserSettingsTableStructure(), CodeBaseOpenMode::ReadWrite);
}

// No history is passed here, so this table is only opened with its current structure.
void CurrentUserSettingsPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
    });
}

// Works as insert-or-update keyed by user: if UserId_tag finds the user, that record is modified,
// otherwise a new one is appended, and both fields are written either way. Calling it for user 3
// with set 8 and then with set 9 leaves one record mapping 3 to 9.
void CurrentUserSettingsPersistencyCodeBase::SetCurrentUserSettings(const CurrentUserSettingsInfo& settings) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        std::unique_ptr<TableEditScope> edit =
            SeekInteger(*m_table, "UserId_tag", settings.UserId)
                ? m_table->Modify(TableEditOptions{settings.UserId, true})
                : m_table->Append(TableEditOptions{settings.UserId, true});
        m_table->SetInt32(0, settings.UserId);
        m_table->SetInt32(1, settings.UserSettingsId);
        edit->Commit();
    });
}

// Returns an absent value when the user has no record; a found record fills both fields.
OptionalValue<CurrentUserSettingsInfo> CurrentUserSettingsPersistencyCodeBase::GetCurrentUserSettings(int32_t userId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        OptionalValue<CurrentUserSettingsInfo> result = OptionalValue<CurrentUserSettingsInfo>::Absent({-1, -1});
        if (SeekInteger(*m_table, "UserId_tag", userId)) {
            CurrentUserSettingsInfo found;
            ReadCurrentUserSettingsRecord(*m_table, found);
            result = found;
        }
        return result;
    });
}

// Throws entity-not-found when the user has no record; otherwise it deletes the record that the
// seek stood on.
void CurrentUserSettingsPersistencyCodeBase::RemoveCurrentUserSettings(int32_t userId) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        if (!SeekInteger(*m_table, "UserId_tag", userId)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Current settings for user #" << userId
                                                          << " is not found in the database.");
        }
        m_table->Delete(TableEditOptions{0, true})->Commit();
    });
}

// Yields every record, in UserId_tag order, without a filter.
ICurrentUserSettingsPersistency::CurrentUserSettingsIterator
CurrentUserSettingsPersistencyCodeBase::EnumerateAllCurrentUserSettings() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<CurrentUserSettingsInfo>(
            MakeCursorEnumerator<CurrentUserSettingsInfo>(m_table, "UserId_tag", "", kForwardExactCursor,
                                                          ReadCurrentUserSettingsRecord),
            *m_environment);
    });
}

// SetId has no index in this structure, so the cursor walks all of UserId_tag and the filter
// returns Skip for other sets rather than Stop. The cost therefore grows with the whole table, not
// with the number of matches.
ICurrentUserSettingsPersistency::CurrentUserSettingsIterator
CurrentUserSettingsPersistencyCodeBase::EnumerateCurrentUserSettingsBySetId(int32_t setId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<CurrentUserSettingsInfo>(
            MakeCursorEnumerator<CurrentUserSettingsInfo>(
                m_table, "UserId_tag", "", kForwardExactCursor, ReadCurrentUserSettingsRecord,
                [setId](ICodeBaseTable&, const CurrentUserSettingsInfo& settings) {
                    return settings.UserSettingsId == setId ? CursorVerdict::Yield : CursorVerdict::Skip;
                }),
            *m_environment);
    });
}
