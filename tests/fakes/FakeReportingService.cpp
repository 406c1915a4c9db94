#include "tests/fakes/FakeReportingService.h"

#include "tests/fakes/FakeManagementService.h"
#include "tests/fakes/FakeNamespaces.h"

FakeReportingService::FakeReportingService(struct soap* context, FakeCloud& cloud, const FakeExchange& exchange)
    : ReportingServiceService(context), m_cloud(cloud), m_exchange(exchange) {}

int FakeReportingService::ScriptedFault() {
    soap->header = nullptr;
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
    return SOAP_OK;
}

int FakeReportingService::SendAccountCommand(repsvc__SendAccountCommandRequest* request,
                                             repsvc__SendAccountCommandResponse& /*response*/) {
    if (const int fault = ScriptedFault()) {
        return fault;
    }
    if (request == nullptr) {
        return soap_sender_fault(soap, "SendAccountCommand without request", nullptr);
    }
    const std::optional<FakeAccount> account = m_cloud.AccountByName(request->account);
    if (!account || account->token != request->token) {
        return FakeServiceFault(soap, 3001, "Account not found or token wrong.");
    }
    m_cloud.RecordAccountCommand(request->account + " " + request->command + " " + request->parameters);
    return SOAP_OK;
}

int FakeReportingService::EnumerateAccountSessions(repsvc__EnumerateAccountSessionsRequest* /*request*/,
                                                   repsvc__EnumerateAccountSessionsResponse& /*response*/) {
    return ScriptedFault();
}
