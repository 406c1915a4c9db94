#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

std::unique_ptr<IForwardIterator<AuditActionInfo>> SoapManagementServiceSession::EnumerateAuditActions(
    const AuditActionInfo& /*actionInfo*/, UnixTime /*from*/, UnixTime /*to*/, int32_t /*countLimit*/,
    bool /*includeAllSubPartners*/, bool /*reverseOrder*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAuditActions");
}

std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>>
SoapManagementServiceSession::EnumerateAuditActionEntityTypes() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAuditActionEntityTypes");
}

std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>>
SoapManagementServiceSession::EnumerateAuditActionOperationTypes() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAuditActionOperationTypes");
}

std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>>
SoapManagementServiceSession::EnumerateAuditActionResultTypes() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAuditActionResultTypes");
}
