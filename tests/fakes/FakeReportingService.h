#pragma once

#include "soapReportingServiceService.h"
#include "tests/fakes/FakeCloud.h"
#include "tests/fakes/FakeExchange.h"

// The reporting service: commands sent to accounts are recorded in the
// cloud; the listings answer a fixed history for every known account (see
// the .cpp). No log-in and no visa: each request names the account and its
// token, and a wrong pair gets Server fault 3001. A refusal inside the
// reply's body (operation result 3002) answers an unknown command and a
// negative session id. Session 45's file has a negative size, which no
// client reads.
class FakeReportingService : public ReportingServiceService {
public:
    FakeReportingService(struct soap* context, FakeCloud& cloud, const FakeExchange& exchange);

    int SendAccountCommand(repsvc__SendAccountCommandRequest* request,
                           repsvc__SendAccountCommandResponse& response) override;
    int EnumerateAccountBackupFiles(repsvc__EnumerateAccountBackupFilesRequest* request,
                                    repsvc__EnumerateAccountBackupFilesResponse& response) override;
    int EnumerateAccountRemovedBackupFiles(repsvc__EnumerateAccountRemovedBackupFilesRequest* request,
                                           repsvc__EnumerateAccountRemovedBackupFilesResponse& response) override;
    int EnumerateAccountSessionErrors(repsvc__EnumerateAccountSessionErrorsRequest* request,
                                      repsvc__EnumerateAccountSessionErrorsResponse& response) override;
    int EnumerateAccountSessions(repsvc__EnumerateAccountSessionsRequest* request,
                                 repsvc__EnumerateAccountSessionsResponse& response) override;
    int EnumerateAccountAudit(repsvc__EnumerateAccountAuditRequest* request,
                              repsvc__EnumerateAccountAuditResponse& response) override;

private:
    int ScriptedFault();
    // 0 when the pair names a known account; a fault otherwise.
    int CheckAccount(const std::string& account, const std::string& token);

    FakeCloud& m_cloud;
    const FakeExchange& m_exchange;
};
