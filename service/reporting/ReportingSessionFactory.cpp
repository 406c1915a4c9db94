/*
 * Builds a SOAP reporting session that picks an available host and uses default session options,
 * connects it, and hands it out as an account command sender.
 */
#include "service/reporting/ReportingSessionFactory.h"

#include "service/reporting/SoapReportingServiceSession.h"

std::shared_ptr<IAccountCommandSender> CreateAccountCommandSender(const std::string& hostList,
                                                                  const BrandingIdentityPair& identity,
                                                                  const Fraction& timeout) {
    auto session = std::make_shared<SoapReportingServiceSession>(hostList, identity, timeout, true, SessionOptions());
    // Must run before the first call, or every call fails with 106.
    session->CreateProxy();
    return session;
}
