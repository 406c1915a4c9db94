#pragma once

#include <ostream>

#include "model/CustomColumnInfo.h"
#include "model/PartnerSideRecords.h"
#include "model/ShortLinkInfo.h"

// Text forms of the partner-side records the migration moves, for the
// report line of a failed record.
std::ostream& operator<<(std::ostream& stream, const AutoDeploymentPartnerSettings& settings);
std::ostream& operator<<(std::ostream& stream, const CustomColumnInfo& column);
std::ostream& operator<<(std::ostream& stream, const EulaInfo& eula);
std::ostream& operator<<(std::ostream& stream, const PartnerOptionInfo& option);
std::ostream& operator<<(std::ostream& stream, const SalesForceIntegrationInfo& integration);
// The word and its owner only: the pin lets anyone use the link.
std::ostream& operator<<(std::ostream& stream, const ShortLinkInfo& link);
