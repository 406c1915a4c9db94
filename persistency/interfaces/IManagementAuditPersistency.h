#pragma once

#include <memory>

#include "core/logging/UnixTime.h"
#include "core/util/IForwardIterator.h"
#include "model/AuditActionInfo.h"
#include "model/AuditTypeRecords.h"

// The management audit trail: records are only appended and read back. An
// empty range is no error, the enumeration simply yields nothing.
class IManagementAuditPersistency {
public:
    using AuditIterator = std::unique_ptr<IForwardIterator<AuditActionInfo>>;

    virtual ~IManagementAuditPersistency() = default;
    virtual void AddAuditAction(const AuditActionInfo& action) = 0;
    // Records with from <= Timestamp <= to matching the criteria: numbers
    // take part when not 0, Details (a substring) when not empty; the
    // criteria's Timestamp is not used.
    virtual AuditIterator EnumerateAuditActions(const AuditActionInfo& criteria, const UnixTime& from,
                                                const UnixTime& to, bool reverseOrder) = 0;
    virtual AuditIterator EnumerateAllAuditActions() = 0;
    virtual std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>> EnumerateAuditActionEntityTypes() = 0;
    virtual std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>>
    EnumerateAuditActionOperationTypes() = 0;
    virtual std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>> EnumerateAuditActionResultTypes() = 0;
};
