#pragma once

#include <string>

#include "model/AuditActionInfo.h"

// An audit action with the names the service adds for display; the names
// are taken as sent, never derived from the numbers.
struct DetailedAuditActionInfo {
    AuditActionInfo Info;
    std::string PartnerName;
    std::string UserName;
    std::string EntityName;
    std::string OperationName;
    std::string ResultName;

    friend bool operator==(const DetailedAuditActionInfo&, const DetailedAuditActionInfo&) = default;
};
