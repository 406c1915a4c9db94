/*
 * Declares the partner-settings store, which serves both the settings interface and the
 * table-opener interface from one CodeBase table and its own environment.
 */
#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/util/IForwardIterator.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IAutoDeploymentPartnerSettingsPersistency.h"

// Partners' automatic-deployment state in the table
// "auto_deployment_partner_settings", one record per partner.
class AutoDeploymentPartnerSettingsPersistencyCodeBase : public IAutoDeploymentPartnerSettingsPersistency,
                                                         public ICodeBaseTableOpener {
public:
    // The factory is used only while constructing, to create the table.
    explicit AutoDeploymentPartnerSettingsPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~AutoDeploymentPartnerSettingsPersistencyCodeBase() override;
    AutoDeploymentPartnerSettingsPersistencyCodeBase(const AutoDeploymentPartnerSettingsPersistencyCodeBase&) = delete;
    AutoDeploymentPartnerSettingsPersistencyCodeBase& operator=(
        const AutoDeploymentPartnerSettingsPersistencyCodeBase&) = delete;

    // The argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    // PartnerId must be present.
    void AddAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) override;
    // Throws when the partner is not stored; fields absent from the argument keep their stored
    // values.
    void ModifyAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) override;
    // Returns false and leaves settings unchanged when the partner is absent.
    bool FindAutoDeploymentPartnerSettings(int32_t partnerId, AutoDeploymentPartnerSettings& settings) override;
    // Every record in the order of appending (for the migration; call Open first).
    std::unique_ptr<IForwardIterator<AutoDeploymentPartnerSettings>> EnumerateAutoDeploymentPartnerSettings();

private:
    // Called at the start of each locked operation.
    void EnsureOpen();

    // Supplies the mutex and is destroyed after m_table.
    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
