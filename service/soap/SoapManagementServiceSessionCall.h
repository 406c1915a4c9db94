#pragma once

// The call template of SoapManagementServiceSession; included by its header.

#include "base/Exception.h"
#include "core/logging/MethodExecutionTrace.h"
#include "core/util/RetryableActionException.h"
#include "service/soap/SoapReplyBound.h"
#include "service/soap/SoapReplyEnd.h"
#include "soapManagementServiceProxy.h"

template <typename Request, typename Response, typename Operation>
void SoapManagementServiceSession::MakeSoapCall(SoapClientContext& result, Operation operation,
                                                const char* operationName, SoapCallKind kind, Request* request,
                                                Response& response) {
    uint64_t lastAttempt = m_retryCount;
    bool extraAttemptGiven = false;
    for (uint64_t attempt = 0; attempt <= lastAttempt; ++attempt) {
        const bool last = attempt == lastAttempt;
        try {
            ManagementServiceProxy& proxy = GetManagementService();
            BeginAttempt(proxy);
            {
                // A reply not read to its end leaves its rest on the
                // connection: it carries no further call.
                SoapReplyEndGuard connection(proxy.soap);
                MethodExecutionTrace trace(operationName, "Soap", "ManagementService");
                const int code = operation(proxy, request, response);
                if (code != SOAP_OK && !SoapReplyBoundBroken(proxy.soap).empty()) {
                    // What was read of a reply given up at its bound goes
                    // at once, not with the next call.
                    response = Response();
                    ReleaseSoapReply(proxy.soap);
                }
                EndAttempt(code, proxy);
            }
            m_postCallHandler();
            MoveResponse(result);
            return;
        } catch (const NoConnectionException& failure) {
            if (!HandleLostConnection(failure, operationName, kind, attempt, last)) throw;
        } catch (const Exception& failure) {
            const bool wasConnected = m_proxy != nullptr;
            if (!HandleFailure(failure, operationName, kind, last)) throw;
            // A session that was not connected logs in even on its last
            // attempt; the call is then still to be made, once.
            if (last && !wasConnected && !extraAttemptGiven && lastAttempt < UINT64_MAX) {
                extraAttemptGiven = true;
                ++lastAttempt;
            }
        }
    }
}
