#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/IDefragmentationOptionPersistency.h"
#include "persistency/interfaces/IEulaPersistency.h"
#include "persistency/interfaces/IInvitationLinkPersistency.h"

// A partner's agreement answer in the table "Eula", one row per partner.
// The connection is borrowed.
class EulaPersistencySql : public IEulaPersistency {
public:
    explicit EulaPersistencySql(db::Connection& connection);

    // Writes the whole record over the partner's row: unset members become
    // NULL, nothing is merged. A partner or user that is not stored is
    // db::ForeignKeyConstraintException at this statement.
    void SaveEula(const EulaInfo& eula) override;
    EulaInfo GetEula(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<EulaInfo>> EnumerateEulas() override;

private:
    db::Connection* m_connection;
};

// A partner's invitation link in the table "InvitationLink".
class InvitationLinkPersistencySql : public IInvitationLinkPersistency {
public:
    explicit InvitationLinkPersistencySql(db::Connection& connection);

    void AddInvitationLink(int32_t partnerId, const std::string& link) override;
    std::string GetInvitationLink(int32_t partnerId) override;

private:
    db::Connection* m_connection;
};

// A partner's storage-efficiency limits in the table
// "DefragmentationOption"; a limit of -1 (not set) is stored as NULL.
class DefragmentationOptionPersistencySql : public IDefragmentationOptionPersistency {
public:
    explicit DefragmentationOptionPersistencySql(db::Connection& connection);

    int32_t AddDefragmentationOption(const DefragmentationOption& option) override;
    void ModifyDefragmentationOption(const DefragmentationOption& option) override;
    bool GetDefragmentationOption(int32_t partnerId, DefragmentationOption& option) override;
    void RemoveDefragmentationOption(int32_t partnerId) override;
    // In Id order.
    std::unique_ptr<IForwardIterator<DefragmentationOption>> EnumerateDefragmentationOptions() override;

private:
    db::Connection* m_connection;
};
