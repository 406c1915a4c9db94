#include <gtest/gtest.h>

#include <typeinfo>

#include "base/Exception.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "net/management/ManagementNodeExceptions.h"
#include "net/management/ManagementNodeTransport.h"

namespace {

struct ReplyCase {
    const char* name;
    int32_t status;
    int32_t errorCode;
    const char* errorMessage;
    NodeReplyKind kind;
    const char* failureClass;  // "" for a success
    int32_t code;
    const char* text;
};

class ManagementNodeReplyCheckTest : public ::testing::TestWithParam<ReplyCase> {};

const char* ReplyFailureClass(const Exception& failure) {
    if (dynamic_cast<const ManagementNodeHelper::ManagementNodeAuthenticationException*>(&failure)) return "auth";
    if (dynamic_cast<const ManagementNodeHelper::ManagementNodeException*>(&failure)) return "node";
    if (dynamic_cast<const NoConnectionException*>(&failure)) return "noconnection";
    if (dynamic_cast<const UnauthorizedException*>(&failure)) return "unauthorized";
    if (dynamic_cast<const ResourceNotFoundException*>(&failure)) return "notfound";
    return "other";
}

TEST_P(ManagementNodeReplyCheckTest, SortsTheReply) {
    const ReplyCase& reply = GetParam();
    HttpResponse response;
    response.m_statusCode = reply.status;
    response.m_reasonPhrase = "Reason";
    response.m_errorCode = reply.errorCode;
    response.m_errorMessage = reply.errorMessage;
    std::string failureClass, text;
    int32_t code = 0;
    try {
        CheckManagementNodeReply(response, reply.kind);
    } catch (const Exception& failure) {
        failureClass = ReplyFailureClass(failure);
        code = failure.Code();
        text = failure.what();
    }
    EXPECT_EQ(failureClass, reply.failureClass);
    EXPECT_EQ(code, reply.code);
    EXPECT_EQ(text, reply.text);
}

constexpr NodeReplyKind kAuth = NodeReplyKind::Authentication;
constexpr NodeReplyKind kPlain = NodeReplyKind::Ordinary;
INSTANTIATE_TEST_SUITE_P(
    Replies, ManagementNodeReplyCheckTest,
    ::testing::Values(
        ReplyCase{"WrongCredentialsOnAuth", 200, 1802, "bad", kAuth, "auth", 401,
                  "[Management Service] Device name or password are incorrect : bad (1802)"},
        ReplyCase{"Code1802ElsewhereIsSuccess", 200, 1802, "bad", kPlain, "", 0, ""},
        ReplyCase{"ServerErrorCarriesTheNodeCode", 500, 6305, "busy", kPlain, "node", 6305,
                  "[Management Service] Server error : busy (6305)"},
        ReplyCase{"ServerErrorWithoutCode", 500, 0, "", kPlain, "node", 0, "[Management Service] Server error :  (0)"},
        ReplyCase{"NoContent", 204, 0, "", kPlain, "", 0, ""},
        ReplyCase{"Unavailable", 503, 0, "", kPlain, "noconnection", 206,
                  "[Management Service] Failed to connect : Reason (503)"},
        ReplyCase{"BadGateway", 502, 0, "", kPlain, "noconnection", 206,
                  "[Management Service] Failed to connect : Reason (502)"},
        ReplyCase{"Unauthorized", 401, 0, "", kPlain, "unauthorized", 241,
                  "[Management Service] Http request has completed with error : Reason (401)"},
        ReplyCase{"NotFound", 404, 0, "", kPlain, "notfound", 221,
                  "[Management Service] Http request has completed with error : Reason (404)"},
        ReplyCase{"Teapot", 418, 0, "", kPlain, "other", 219,
                  "[Management Service] Http request has completed with error : Reason (418)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
