#pragma once

#include <cstdint>
#include <string>

#include "core/config/LocalSettings.h"
#include "storage/backupregister/changelog/IChangeLog.h"

namespace DbChangeLog {

// The heads of one storage-side database's change log, one for the node's
// normal role and one for its reserve role, kept in "<kind>.db-head" beside
// the local databases. Every call reads the file anew; nothing is cached.
class BackupRegisterChangeLogHeadKeeper : public IChangeLogHeadKeeper {
public:
    BackupRegisterChangeLogHeadKeeper(int32_t databaseKind, const LocalSettings& settings);

    // Never fails on a bad or unreadable file: both heads are then 1 and 1.
    ChangeLogHead GetHead() override;
    // Replaces the file atomically; the other role's head is kept.
    void SetHead(const ChangeLogHead& head) override;

    const std::string& GetPath() const { return m_path; }

private:
    struct Heads {
        ChangeLogHead roles[2];
    };

    Heads Load();
    Heads LoadOrThrow();
    void Save(const Heads& heads);
    int CurrentRoleIndex() const;
    std::string Leaf() const;

    std::string m_path;
    const LocalSettings& m_settings;
};

// The head file's line for two heads, and back; exposed for tests.
std::string ComposeHeadFileLine(const ChangeLogHead& normal, const ChangeLogHead& reserve);

}  // namespace DbChangeLog
