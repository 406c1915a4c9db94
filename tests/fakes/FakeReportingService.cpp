/*
 * A gSOAP reporting service over FakeCloud. Each handler rejects a missing request, then calls
 * CheckAccount, which first applies any scripted fault for the exchange and then checks the
 * account and token. Listings are canned data keyed on the session id. A bad account gets a SOAP
 * fault. An unknown command or a negative session gets a refusal inside an otherwise successful
 * reply.
 */
#include "tests/fakes/FakeReportingService.h"

#include "tests/fakes/FakeManagementService.h"
#include "tests/fakes/FakeNamespaces.h"

namespace {

// The only command SendAccountCommand accepts. EnumerateAccountAudit also reports it as the
// details of action 42.
const char* const kFakeReportingCommand = "force commit backup register";

// Derived fields follow from size and time. A 4096-byte file has 2048 sent, and with time -1 it
// ends at 59 and was modified at -3601.
repsvc__BackupFileInfo FakeReportingFile(const std::string& path, LONG64 size, int time) {
    repsvc__BackupFileInfo file;
    file.path = path;
    file.size = size;
    file.sentSize = size / 2;
    file.backupStartTime = time;
    file.backupEndTime = time + 60;
    file.modificationTime = time - 3600;
    return file;
}

// The operation result carries the refusal while the handler still returns SOAP_OK.
void FakeReportingRefuse(repsvc__OperationResult& result, const std::string& text) {
    result.errorCode = 3002;
    result.errorMessage = text;
}

}  // namespace

FakeReportingService::FakeReportingService(struct soap* context, FakeCloud& cloud, const FakeExchange& exchange)
    : ReportingServiceService(context), m_cloud(cloud), m_exchange(exchange) {}

int FakeReportingService::ScriptedFault() {
    // Dropping the header keeps any request header from being echoed back.
    soap->header = nullptr;
    // The namespace table depends on the rule's action, and Drop is passed when no rule applies.
    soap_set_namespaces(soap, FakeReplyNamespaces(true, m_exchange.rule ? m_exchange.rule->action : FakeAction::Drop));
    if (!m_exchange.rule) {
        return SOAP_OK;
    }
    if (m_exchange.rule->action == FakeAction::ServerFault) {
        return FakeServiceFault(soap, m_exchange.rule->number, m_exchange.rule->text);
    }
    if (m_exchange.rule->action == FakeAction::ClientFault) {
        return soap_sender_fault(soap, m_exchange.rule->text.c_str(), nullptr);
    }
    // Actions other than the two fault kinds let the handler go on.
    return SOAP_OK;
}

int FakeReportingService::CheckAccount(const std::string& account, const std::string& token) {
    // The scripted fault comes first, so a rule faults even a request whose token is wrong.
    if (const int fault = ScriptedFault()) {
        return fault;
    }
    const std::optional<FakeAccount> known = m_cloud.AccountByName(account);
    // An unknown account and a wrong token get the same fault.
    if (!known || known->token != token) {
        return FakeServiceFault(soap, 3001, "Account not found or token wrong.");
    }
    return SOAP_OK;
}

int FakeReportingService::SendAccountCommand(repsvc__SendAccountCommandRequest* request,
                                             repsvc__SendAccountCommandResponse& response) {
    if (request == nullptr) {
        return soap_sender_fault(soap, "SendAccountCommand without request", nullptr);
    }
    if (const int fault = CheckAccount(request->account, request->token)) {
        return fault;
    }
    // The whole string must match. Parameters are never checked.
    if (request->command != kFakeReportingCommand) {
        FakeReportingRefuse(response.operationResult, "Unknown command.");
        return SOAP_OK;
    }
    // Recorded as account, command and parameters joined by spaces, such as "a force commit backup
    // register x".
    m_cloud.RecordAccountCommand(request->account + " " + request->command + " " + request->parameters);
    return SOAP_OK;
}

// Session 7 backed up two files and removed one.
int FakeReportingService::EnumerateAccountBackupFiles(repsvc__EnumerateAccountBackupFilesRequest* request,
                                                      repsvc__EnumerateAccountBackupFilesResponse& response) {
    if (request == nullptr) {
        return soap_sender_fault(soap, "EnumerateAccountBackupFiles without request", nullptr);
    }
    if (const int fault = CheckAccount(request->account, request->token)) {
        return fault;
    }
    // Only sessions 7 and 45 have files. Any other non-negative id gets an empty list and an
    // untouched operation result.
    if (request->sessionId < 0) {
        FakeReportingRefuse(response.operationResult, "Unknown session.");
    } else if (request->sessionId == 7) {
        // The second file's 5000000000 bytes exceed 32 bits, and its time is -1.
        response.files.backupFileInfo = {FakeReportingFile("/home/a/report.txt", 4096, 1700000000),
                                         FakeReportingFile("/home/a/big.iso", 5000000000LL, -1)};
    } else if (request->sessionId == 45) {
        // Outside the size type's range: the client's reader refuses it.
        response.files.backupFileInfo = {FakeReportingFile("/home/a/negative", -1, 1700000000)};
    }
    return SOAP_OK;
}

int FakeReportingService::EnumerateAccountRemovedBackupFiles(
    repsvc__EnumerateAccountRemovedBackupFilesRequest* request,
    repsvc__EnumerateAccountRemovedBackupFilesResponse& response) {
    if (request == nullptr) {
        return soap_sender_fault(soap, "EnumerateAccountRemovedBackupFiles without request", nullptr);
    }
    if (const int fault = CheckAccount(request->account, request->token)) {
        return fault;
    }
    // Only session 7 has a removed file. Other non-negative ids get an empty list.
    if (request->sessionId < 0) {
        FakeReportingRefuse(response.operationResult, "Unknown session.");
    } else if (request->sessionId == 7) {
        response.removedFiles.backupFileInfo = {FakeReportingFile("/home/a/old.log", 12, 1690000000)};
    }
    return SOAP_OK;
}

// Session 7 had one error, stamped before 1970.
int FakeReportingService::EnumerateAccountSessionErrors(repsvc__EnumerateAccountSessionErrorsRequest* request,
                                                        repsvc__EnumerateAccountSessionErrorsResponse& response) {
    if (request == nullptr) {
        return soap_sender_fault(soap, "EnumerateAccountSessionErrors without request", nullptr);
    }
    if (const int fault = CheckAccount(request->account, request->token)) {
        return fault;
    }
    // Only session 7 reports an error. Its timestamp of -1 is what puts it before 1970.
    if (request->sessionId < 0) {
        FakeReportingRefuse(response.operationResult, "Unknown session.");
    } else if (request->sessionId == 7) {
        repsvc__SessionErrorInfo error;
        error.path = "/home/a/locked.db";
        error.errorText = "The file is locked.";
        error.errorCode = 32;
        error.timestamp = -1;
        response.errors.sessionErrorInfo.push_back(error);
    }
    return SOAP_OK;
}

// Two sessions: 7, a completed file backup whose flags carry bits above
// the ninth, and 8, whose plug-in, type and status no client knows.
int FakeReportingService::EnumerateAccountSessions(repsvc__EnumerateAccountSessionsRequest* request,
                                                   repsvc__EnumerateAccountSessionsResponse& response) {
    if (request == nullptr) {
        return soap_sender_fault(soap, "EnumerateAccountSessions without request", nullptr);
    }
    if (const int fault = CheckAccount(request->account, request->token)) {
        return fault;
    }
    // Session 7's numbers agree with its files. 5000004096 is 5000000000 + 4096, and the sent
    // 2500002048 is half of it, as FakeReportingFile halves each size.
    repsvc__SessionInfo first;
    first.id = 7;
    first.plugin = "FsBackupPlugin";
    first.type = "Backup";
    first.status = "Completed";
    first.selectedSize = 6000000000LL;
    first.selectedCount = 3;
    first.changedSize = 5000004096LL;
    first.changedCount = 2;
    first.processedSize = 5000004096LL;
    first.processedCount = 2;
    first.sentSize = 2500002048LL;
    first.errorsCount = 1;
    first.licenceItemsCount = 1;
    first.removedFilesCount = 1;
    // 1023 sets bits 0 through 9.
    first.flags = 1023;
    first.startTime = 1700000000;
    first.endTime = 1700000100;
    // Session 8 leaves sizes and counts at their defaults. Its flags 5 set bits 0 and 2, and both
    // its times are negative.
    repsvc__SessionInfo second;
    second.id = 8;
    second.plugin = "TapeBackupPlugin";
    second.type = "Archiving";
    second.status = "Pondering";
    second.flags = 5;
    second.startTime = -100;
    second.endTime = -1;
    // The same two sessions come back for every accepted account.
    response.sessions.sessionInfo = {first, second};
    return SOAP_OK;
}

int FakeReportingService::EnumerateAccountAudit(repsvc__EnumerateAccountAuditRequest* request,
                                                repsvc__EnumerateAccountAuditResponse& response) {
    if (request == nullptr) {
        return soap_sender_fault(soap, "EnumerateAccountAudit without request", nullptr);
    }
    if (const int fault = CheckAccount(request->account, request->token)) {
        return fault;
    }
    // One record is filled, pushed, then refilled for the second entry. The second entry has an
    // empty user.
    repsvc__AuditActionInfo action;
    action.actionId = 41;
    action.timestamp = 1700000200;
    action.user = "admin";
    action.operation = "ChangePassword";
    action.details = "Password changed by the partner.";
    response.audit.push_back(action);
    action.actionId = 42;
    action.timestamp = 1700000300;
    action.user = "";
    action.operation = "SendAccountCommand";
    action.details = kFakeReportingCommand;
    response.audit.push_back(action);
    return SOAP_OK;
}
