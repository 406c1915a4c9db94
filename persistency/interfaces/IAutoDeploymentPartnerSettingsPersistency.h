#pragma once

#include <cstdint>

#include "model/PartnerSideRecords.h"

// A partner's automatic-deployment settings: one value per partner.
class IAutoDeploymentPartnerSettingsPersistency {
public:
    // A second record for the same partner is a unique-constraint failure.
    virtual void AddAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) = 0;
    // Writes the specified members of the partner's record; a partner
    // without one is reported by an exception.
    virtual void ModifyAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) = 0;
    // False (and `settings` untouched) when the partner has none.
    virtual bool FindAutoDeploymentPartnerSettings(int32_t partnerId,
                                                   AutoDeploymentPartnerSettings& settings) = 0;
    virtual ~IAutoDeploymentPartnerSettingsPersistency() = default;

    bool GetAutoDeploymentPartnerSettings(int32_t partnerId, AutoDeploymentPartnerSettings& settings) {
        return FindAutoDeploymentPartnerSettings(partnerId, settings);
    }
};
