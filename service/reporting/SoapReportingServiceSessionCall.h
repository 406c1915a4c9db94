#pragma once

// The call template of SoapReportingServiceSession; included by its header.

#include <openssl/err.h>

#include "core/logging/MethodExecutionTrace.h"
#include "service/soap/SoapErrors.h"
#include "service/soap/SoapReplyBound.h"
#include "service/soap/SoapReplyEnd.h"
#include "soapReportingServiceProxy.h"

// Clears the context's pointers to the last reply's header and fault when
// the scope ends, also by an exception.
class SoapReplyPointersRelease {
public:
    explicit SoapReplyPointersRelease(struct soap* context) : m_context(context) {}
    ~SoapReplyPointersRelease() {
        m_context->header = nullptr;
        m_context->fault = nullptr;
    }
    SoapReplyPointersRelease(const SoapReplyPointersRelease&) = delete;
    SoapReplyPointersRelease& operator=(const SoapReplyPointersRelease&) = delete;

private:
    struct soap* m_context;
};

template <typename Request, typename Response>
void SoapReportingServiceSession::MakeSoapCall(SoapClientContext& callContext,
                                               int (ReportingServiceProxy::*method)(Request*, Response&),
                                               const char* operationName, SoapCallKind kind, Request* request,
                                               Response& response) {
    GetReportingService();
    for (;;) {
        try {
            MethodExecutionTrace trace(operationName, "Soap", "ReportingService");
            ReportingServiceProxy& proxy = GetReportingService();
            // A reply not read to its end leaves its rest on the connection:
            // it carries no further call, also not this call's retry.
            SoapReplyEndGuard connection(proxy.soap);
            // A stale entry of earlier work on this thread would be read as
            // this call's TLS detail.
            ERR_clear_error();
            proxy.soap->header = nullptr;  // never a header: the body names the account
            const int status = (proxy.*method)(request, response);
            if (status != SOAP_OK && !SoapReplyBoundBroken(proxy.soap).empty()) {
                // What was read of a reply given up at its bound goes at
                // once, and its memory back to the system: a validation
                // that runs in rounds would otherwise keep its high-water mark.
                response = Response();
                ReleaseSoapReply(proxy.soap);
            }
            soap_delegate_deletion(proxy.soap, &callContext);
            // The reply's header and fault now live in callContext, which
            // may die before this proxy makes its next call.
            SoapReplyPointersRelease release(proxy.soap);
            CheckResult(status);
            return;
        } catch (const IncompatibleProtocolException&) {
            struct soap* context = GetReportingService().soap;
            if ((context->imode & SOAP_XML_IGNORENS) != 0) RethrowCallFailure(operationName, kind);
            // One more attempt, reading elements by their local names, on a
            // new connection (the reply just refused was not read to its
            // end); later calls read so from their first attempt. Also for
            // the session's one change, the account command: committing the
            // backup register twice does no harm.
            soap_set_imode(context, SOAP_XML_IGNORENS);
        } catch (const Exception&) {
            RethrowCallFailure(operationName, kind);
        }
    }
}
