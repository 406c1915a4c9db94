#pragma once

#include <cstdint>
#include <string>

// One entry of the fixed lists of audit entity, operation and result types:
// the number stored in an audit record and its name.
struct AuditActionEntityTypeInfo {
    int32_t Id = 0;
    std::string Name;
    friend bool operator==(const AuditActionEntityTypeInfo&, const AuditActionEntityTypeInfo&) = default;
};

struct AuditActionOperationTypeInfo {
    int32_t Id = 0;
    std::string Name;
    friend bool operator==(const AuditActionOperationTypeInfo&,
                           const AuditActionOperationTypeInfo&) = default;
};

struct AuditActionResultTypeInfo {
    int32_t Id = 0;
    std::string Name;
    friend bool operator==(const AuditActionResultTypeInfo&, const AuditActionResultTypeInfo&) = default;
};
