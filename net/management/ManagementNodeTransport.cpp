#include "net/management/ManagementNodeTransport.h"

#include <exception>
#include <memory>

#include "base/Fraction.h"
#include "core/config/ManagementStallLimit.h"
#include "core/util/HttpBasics.h"
#include "core/util/OtherExceptions.h"
#include "core/util/RetryableAction.h"
#include "net/http/ConnectionNotMadeException.h"
#include "net/http/HttpStatusErrors.h"
#include "net/http/TextRequests.h"
#include "net/management/ManagementNodeExceptions.h"

namespace {

constexpr int32_t kWrongDeviceCredentials = 1802;
constexpr int32_t kHttpClientError = 219;
// A transfer that ran into its low-speed limit or time-out.
constexpr int32_t kCommunicationTimeout = 201;

// Carries a stall out of the retries unretried.
struct ManagementNodeStalled {
    std::exception_ptr failure;
};

// Every reply of the nodes' interface is a short text: one stall is the
// most a request may take, also from a peer that trickles just above the
// low-speed limit.
std::unique_ptr<IHttpRequest> NewManagementNodeRequest(IHttpClient& client, const std::string& user,
                                                       const std::string& password) {
    return client.CreateRequest(user, password, Fraction(ManagementStallSeconds(), 1), true);
}

}  // namespace

void CheckManagementNodeReply(const HttpResponse& reply, NodeReplyKind kind) {
    const std::string prefix = kManagementServicePrefix;
    if (reply.m_errorCode == kWrongDeviceCredentials && kind == NodeReplyKind::Authentication) {
        throw ManagementNodeHelper::ManagementNodeAuthenticationException(
            prefix + "Device name or password are incorrect : " + reply.m_errorMessage + " (" +
            std::to_string(kWrongDeviceCredentials) + ")");
    }
    const int32_t status = reply.m_statusCode;
    if (status == 500) {
        throw ManagementNodeHelper::ManagementNodeException(
            prefix + "Server error : " + reply.m_errorMessage + " (" +
                std::to_string(static_cast<uint32_t>(reply.m_errorCode)) + ")",
            reply.m_errorCode);
    }
    if (status >= 200 && status <= 299) return;
    if (status == 408 || status == 502 || status == 503 || status == 504) {
        ThrowHttpStatusError(reply, prefix + "Failed to connect", kHttpClientError);
    }
    ThrowHttpStatusError(reply, prefix + "Http request has completed with error", kHttpClientError);
}

std::string SendManagementNodeGet(IHttpClient& client, const Uri& uri, const std::string& httpUser,
                                  const std::string& httpPassword, NodeReplyKind kind,
                                  uint64_t attemptsLimit) {
    const std::unique_ptr<IHttpRequest> request = NewManagementNodeRequest(client, httpUser, httpPassword);
    HttpResponse reply;
    std::string replyText;
    const std::string url = uri.ToString();
    IHttpRequest& requestObject = *request;
    try {
        RunRetryable<RetryableActionException>(
            [&] {
                try {
                    replyText.clear();
                    GetTextWithHeaders(requestObject, url, HttpHeaderMap(), replyText, reply);
                } catch (const NoConnectionException& failure) {
                    // A node that stalls is not asked again: the next node is.
                    if (failure.Code() == kCommunicationTimeout) throw ManagementNodeStalled{std::current_exception()};
                    throw;
                }
            },
            NoRetryHook{}, attemptsLimit);
    } catch (const ManagementNodeStalled& stalled) {
        std::rethrow_exception(stalled.failure);
    }
    CheckManagementNodeReply(reply, kind);
    return replyText;
}

void SendManagementNodePost(IHttpClient& client, const Uri& uri, const std::string& httpUser,
                            const std::string& httpPassword, const std::string& body,
                            NodeReplyKind kind) {
    const std::unique_ptr<IHttpRequest> request = NewManagementNodeRequest(client, httpUser, httpPassword);
    HttpResponse reply;
    std::string replyText;
    const std::string url = uri.ToString();
    IHttpRequest& requestObject = *request;
    try {
        RunRetryable<RetryableActionException>(
            [&] {
                try {
                    replyText.clear();
                    reply = HttpResponse();
                    PostTextWithHeaders(requestObject, url, body, HttpHeaderMap(), replyText, reply);
                } catch (const ReplyRefusedException& failure) {
                    // The node answered: the report may have been taken.
                    throw Exception(std::string(kManagementServicePrefix) +
                                        "The report may have reached the management node and is not sent "
                                        "again: " +
                                        failure.what(),
                                    failure.Code());
                } catch (const NoConnectionException& failure) {
                    if (!RequestNeverLeft(failure)) {
                        throw Exception(std::string(kManagementServicePrefix) +
                                            "The report may have reached the management node and is "
                                            "not sent again: " +
                                            failure.what(),
                                        failure.Code());
                    }
                    // A connect that waited out its limit is a stall: the
                    // next node is asked, not this one again.
                    if (failure.Code() == kCommunicationTimeout) {
                        throw ManagementNodeStalled{std::current_exception()};
                    }
                    throw;
                }
            },
            NoRetryHook{}, kManagementNodeAttemptsLimit);
    } catch (const ManagementNodeStalled& stalled) {
        std::rethrow_exception(stalled.failure);
    }
    // A 408 or a 5xx other than 503 comes once the report has arrived;
    // unless the node says what failed itself (its "x-errorcode"), it may
    // have taken the report. Any other reply is checked as it is: the
    // node's own error, or a refusal before any work (a 503), which the
    // next node may take.
    const int32_t status = reply.m_statusCode;
    const bool nodesOwnError = reply.m_headers.find("x-errorcode") != reply.m_headers.end();
    if (!nodesOwnError && MayFollowTheRequestsWork(status)) {
        try {
            CheckManagementNodeReply(reply, kind);
        } catch (const Exception& failure) {
            throw Exception(std::string(kManagementServicePrefix) +
                                "The report may have reached the management node and is not sent "
                                "again: " +
                                failure.what(),
                            failure.Code());
        }
    }
    CheckManagementNodeReply(reply, kind);
}
