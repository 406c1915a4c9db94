#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "net/http/ConnectionNotMadeException.h"
#include "net/http/CurlResultMapping.h"
#include "net/http/TransferTimedOutException.h"
#include "net/http/HttpStatusErrors.h"

namespace {

// What was thrown: its type, code, text and retry time limit (-1: none).
struct Thrown {
    std::string type;
    int32_t code = 0;
    std::string text;
    int64_t timeLimit = -1;
    bool neverLeft = false;
};

template <typename Call>
Thrown Catch(Call call) {
    try {
        call();
    } catch (const NoConnectionException& e) {
        return {"NoConnection", e.Code(), e.what(), e.HasTimeLimit() ? int64_t(e.TimeLimit()) : -1, RequestNeverLeft(e)};
    } catch (const UnauthorizedException& e) {
        return {"Unauthorized", e.Code(), e.what(), -1};
    } catch (const RetryableActionException& e) {
        return {"Retryable", e.Code(), e.what(), e.HasTimeLimit() ? int64_t(e.TimeLimit()) : -1};
    } catch (const ResourceNotFoundException& e) {
        return {"NotFound", e.Code(), e.what(), -1};
    } catch (const TransferAbortedException& e) {
        return {"Aborted", e.Code(), e.what(), -1};
    } catch (const SynchronizationPreconditionFailedException& e) {
        return {"Precondition", e.Code(), e.what(), -1};
    } catch (const RequestedRangeNotSatisfiableException& e) {
        return {"RangeNotSatisfiable", e.Code(), e.what(), -1};
    } catch (const GeneralSynchronizationException& e) {
        return {"General", e.Code(), e.what(), -1};
    }
    return {"nothing", 0, "", -1};
}

TEST(CurlResultMappingTest, ResultsMapToRetryableOrFinalFailures) {
    struct Case {
        CURLcode result;
        long response;
        std::string type;
        int32_t code;
        int64_t timeLimit;
    };
    const std::vector<Case> cases{
        {CURLE_COULDNT_CONNECT, 0, "NoConnection", 209, -1},
        {CURLE_COULDNT_RESOLVE_HOST, 0, "NoConnection", 205, -1},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, "NoConnection", 207, -1},
        {CURLE_OPERATION_TIMEDOUT, 0, "NoConnection", 201, -1},
        {CURLE_GOT_NOTHING, 0, "NoConnection", 101, -1},
        {CURLE_SSL_CONNECT_ERROR, 0, "NoConnection", 101, -1},
        {CURLE_WRITE_ERROR, 0, "Retryable", 101, 1},
        {CURLE_OUT_OF_MEMORY, 0, "Retryable", 101, 1},
        {CURLE_UPLOAD_FAILED, 550, "NoConnection", 101, 7200},
        {CURLE_UPLOAD_FAILED, 500, "General", 101, -1},
        {CURLE_REMOTE_FILE_NOT_FOUND, 0, "NotFound", 221, -1},
        {CURLE_HTTP_RETURNED_ERROR, 404, "NotFound", 221, -1},
        {CURLE_HTTP_RETURNED_ERROR, 403, "General", 101, -1},
        {CURLE_ABORTED_BY_CALLBACK, 0, "Aborted", 229, -1},
        {CURLE_LOGIN_DENIED, 421, "NoConnection", 204, -1},
        {CURLE_LOGIN_DENIED, 530, "General", 204, -1},
        {CURLE_REMOTE_ACCESS_DENIED, 0, "General", 208, -1},
        {CURLE_PEER_FAILED_VERIFICATION, 0, "General", 101, -1},
    };
    for (const Case& c : cases) {
        const Thrown thrown = Catch([&] { ThrowForCurlResult(c.result, c.response); });
        // Only a connection never made proves that the request never left.
        EXPECT_EQ(thrown.neverLeft, c.code == 205 || c.code == 207 || c.code == 209 || c.result == CURLE_SSL_CONNECT_ERROR)
            << c.result << "/" << c.response;
        EXPECT_EQ(thrown.type, c.type) << c.result << "/" << c.response;
        EXPECT_EQ(thrown.code, c.code) << c.result << "/" << c.response;
        EXPECT_EQ(thrown.timeLimit, c.timeLimit) << c.result << "/" << c.response;
    }
    EXPECT_EQ(Catch([] { ThrowForCurlResult(CURLE_OK, 500); }).type, "nothing");
    EXPECT_EQ(Catch([] { ThrowForCurlResult(CURLE_HTTP_RETURNED_ERROR, 403); }).text,
              std::string(curl_easy_strerror(CURLE_HTTP_RETURNED_ERROR)) + " (403)");
    EXPECT_EQ(Catch([] { ThrowForCurlResult(CURLE_ABORTED_BY_CALLBACK, 0); }).text,
              "Transfer was aborted.");
}

TEST(CurlResultMappingTest, ATimedOutTransferLeftTheRequestUnsentOnlyWhileConnecting) {
    EXPECT_TRUE(RequestNeverLeft(TransferTimedOutException("connect", 201, false)));
    EXPECT_FALSE(RequestNeverLeft(TransferTimedOutException("reply", 201, true)));
    EXPECT_FALSE(RequestNeverLeft(Exception("not a lost connection", 209)));
}

// A time-out names the limit it waited out, and whether a reply had begun.
TEST(CurlResultMappingTest, ATimeOutNamesTheLimitItWaitedOut) {
    struct Case {
        TransferTimeLimits limits;
        bool requestSent;
        int64_t replyBytes;
        double seconds;
        std::string text;
    };
    const TransferTimeLimits usual{10, 600, 1024, 300};
    const std::vector<Case> cases{
        {usual, false, 0, 10.0, "the connection and its TLS handshake were not completed in 10 s"},
        {{0, 0, 0, 0}, false, 0, 300.0, "the connection and its TLS handshake were not completed in 300 s"},
        {{0, 60, 0, 0}, false, 0, 60.0, "the connection and its TLS handshake were not completed in 60 s"},
        {{10, 5, 0, 0}, false, 0, 5.0, "the connection and its TLS handshake were not completed in 5 s"},
        {usual, true, 12000000, 600.0,
         "the reply was still coming when the request's time limit of 600 s ended it (12000000 bytes of it had "
         "arrived)"},
        {usual, true, 0, 599.5, "the server did not answer within the request's time limit of 600 s"},
        {usual, true, 500, 310.0,
         "the reply came too slowly: less than 1024 bytes a second for 300 s (500 bytes of it had arrived)"},
        {usual, true, 0, 300.0, "the server did not answer: less than 1024 bytes a second for 300 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeTimeOut(c.limits, c.requestSent, c.replyBytes, c.seconds), c.text) << c.text;
    }
}

TEST(HttpStatusErrorsTest, StatusesMapToTheProgramsFailures) {
    struct Case {
        int32_t status;
        std::string type;
        int32_t code;
        int64_t timeLimit;
    };
    const std::vector<Case> cases{
        {404, "NotFound", 221, -1},
        {408, "NoConnection", 206, -1},
        {502, "NoConnection", 206, -1},
        {504, "NoConnection", 206, -1},
        {401, "Unauthorized", 241, -1},
        {500, "NoConnection", 206, 7200},
        {503, "NoConnection", 206, 7200},
        {412, "Precondition", 222, -1},
        {416, "RangeNotSatisfiable", 222, -1},
        {409, "General", 222, -1},
        {403, "General", 222, -1},
    };
    for (const Case& c : cases) {
        HttpResponse response;
        response.m_statusCode = c.status;
        response.m_reasonPhrase = "Reason";
        const Thrown thrown =
            Catch([&] { ThrowHttpStatusError(response, "[WebDAV] upload", 222); });
        EXPECT_EQ(thrown.type, c.type) << c.status;
        EXPECT_EQ(thrown.code, c.code) << c.status;
        EXPECT_EQ(thrown.timeLimit, c.timeLimit) << c.status;
        EXPECT_EQ(thrown.text, "[WebDAV] upload : Reason (" + std::to_string(c.status) + ")");
    }
}

}  // namespace
