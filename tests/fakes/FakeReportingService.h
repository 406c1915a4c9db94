#pragma once

#include "soapReportingServiceService.h"
#include "tests/fakes/FakeCloud.h"
#include "tests/fakes/FakeExchange.h"

// The reporting service: commands sent to accounts are recorded in the
// cloud; the listings answer empty. No log-in and no visa.
class FakeReportingService : public ReportingServiceService {
public:
    FakeReportingService(struct soap* context, FakeCloud& cloud, const FakeExchange& exchange);

    int SendAccountCommand(repsvc__SendAccountCommandRequest* request,
                           repsvc__SendAccountCommandResponse& response) override;
    int EnumerateAccountSessions(repsvc__EnumerateAccountSessionsRequest* request,
                                 repsvc__EnumerateAccountSessionsResponse& response) override;

private:
    int ScriptedFault();

    FakeCloud& m_cloud;
    const FakeExchange& m_exchange;
};
