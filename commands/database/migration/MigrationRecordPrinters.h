#pragma once

#include <ostream>

#include "model/AccountInfo.h"
#include "model/AccountPlacement.h"
#include "model/AuditActionInfo.h"
#include "model/JobInfo.h"
#include "model/NotificationRecords.h"
#include "model/NotificationRule.h"
#include "model/PartnerCompanionRecords.h"
#include "model/ProductInfo.h"
#include "model/ResultRecords.h"

// Text forms of the records the migration moves, so that an operator can
// find a failed record in the source tables. Secrets never appear.
std::ostream& operator<<(std::ostream& stream, const AccountInfoWithPlacement& row);
std::ostream& operator<<(std::ostream& stream, const AccountLabelInfo& label);
std::ostream& operator<<(std::ostream& stream, const AuditActionInfo& action);
std::ostream& operator<<(std::ostream& stream, const AccountLabelToAccountInfo& link);
std::ostream& operator<<(std::ostream& stream, const JobInfo& job);
std::ostream& operator<<(std::ostream& stream, const LocationInfo& location);
std::ostream& operator<<(std::ostream& stream, const LocationDistanceInfo& distance);
std::ostream& operator<<(std::ostream& stream, const NotificationExpressionValue& value);
std::ostream& operator<<(std::ostream& stream, const NotificationRuleRevision& revision);
// The body is given by its length only; the parameters (which hold
// passwords of mail servers) as a run of '*'.
std::ostream& operator<<(std::ostream& stream, const NotificationTemplate& notificationTemplate);
std::ostream& operator<<(std::ostream& stream, const NotificationTransport& transport);
std::ostream& operator<<(std::ostream& stream, const ProductInfo& product);
