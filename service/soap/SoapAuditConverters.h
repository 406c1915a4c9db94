#pragma once

#include "model/AuditActionInfo.h"
#include "model/AuditTypeRecords.h"
#include "model/ManagementSessionRecords.h"
#include "soapH.h"

// Every member; a result outside Undefined..Restricted throws
// SpecificException<105>. The timestamp is taken as it is (no -1 rule).
AuditActionInfo AuditActionInfoFromSoap(const mansvc_14_0_0__AuditActionInfo& wire);

// The filter's ids and codes go out only when not 0; details, the period,
// the limit and both flags always.
mansvc_13_5_1__EnumerateAuditActionsRequest AuditActionsRequestToSoap(const AuditActionInfo& filter, UnixTime from,
                                                                      UnixTime to, int32_t countLimit,
                                                                      bool includeAllSubPartners, bool reverseOrder,
                                                                      struct soap* context);

// Id and name of one audit type.
template <typename Record, typename Wire>
Record AuditTypeFromSoap(const Wire& wire) {
    Record record;
    record.Id = wire.id;
    record.Name = wire.name;
    return record;
}

// The content is decoded when it is valid Base64 and kept as received
// otherwise; a type outside Undefined..Zip throws SpecificException<105>.
ArchiveInfo ArchiveInfoFromSoap(const mansvc__ArchiveInfo& wire);
// The content goes out Base64-encoded; the type is checked as above.
mansvc__ArchiveInfo ArchiveInfoToSoap(const ArchiveInfo& archive);
