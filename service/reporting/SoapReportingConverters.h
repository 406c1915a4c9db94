#pragma once

#include "service/reporting/IReportingServiceSession.h"
#include "soapStub.h"

// The reporting service's records as the model's. Times arrive as signed
// 32-bit numbers and keep their sign; names the model does not know give
// its Undefined values (after the assertion hook).
AccountAuditActionInfo AccountAuditActionFromSoap(const repsvc__AuditActionInfo& record);
AccountBackupFileInfo AccountBackupFileFromSoap(const repsvc__BackupFileInfo& record);
AccountSessionErrorInfo AccountSessionErrorFromSoap(const repsvc__SessionErrorInfo& record);
// Only the known low flag bits are kept.
AccountSessionInfo AccountSessionFromSoap(const repsvc__SessionInfo& record);
