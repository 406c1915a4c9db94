#pragma once

#include <cstdint>
#include <string>

#include "core/util/Uri.h"
#include "net/http/HttpResponse.h"
#include "net/http/IHttpClient.h"

// The prefix of every failure text of the management nodes' HTTP interface.
inline constexpr const char kManagementServicePrefix[] = "[Management Service] ";

// The "auth" request is the only one whose error 1802 means wrong credentials.
enum class NodeReplyKind : int32_t { Ordinary = 0, Authentication = 1 };

// Returns for a 2xx reply. 1802 to "auth": ManagementNodeAuthenticationException
// (401); HTTP 500: ManagementNodeException with the node's error code; any
// other status: the HTTP status exceptions (401 Unauthorized, 404 not found,
// 408/502/503/504 no connection, others code 219).
void CheckManagementNodeReply(const HttpResponse& reply, NodeReplyKind kind);

// One GET with its own request object: a transfer failure that may be
// retried is repeated up to attemptsLimit more times on the same node, then
// the reply is checked; a stall (201) is not repeated, so that the node walk
// moves on at once. Returns the body of the 2xx reply.
std::string SendManagementNodeGet(IHttpClient& client, const Uri& uri, const std::string& httpUser,
                                  const std::string& httpPassword, NodeReplyKind kind,
                                  uint64_t attemptsLimit);

// One POST of the body; the reply body is dropped. A report must not be
// delivered twice, so only failures that prove the node never got the
// request (no connection made, or a refusal the node sent with its own
// "x-errorcode") stay retryable; any failure after the request may have
// arrived (a cut or refused reply, a 408 or 5xx without the node's own
// error) becomes a plain Exception with its code and a text that says the
// report may have reached the node, which neither the retries nor the node
// walk repeat.
void SendManagementNodePost(IHttpClient& client, const Uri& uri, const std::string& httpUser,
                            const std::string& httpPassword, const std::string& body,
                            NodeReplyKind kind);

// The attempts limit of the POST reports and of every GET but "storage".
inline constexpr uint64_t kManagementNodeAttemptsLimit = 3;
