/*
 * Translates libcurl results into the program's error codes, texts and exceptions.
 * ThrowForCurlResult tests categories in a fixed order, and a result that fits several gets the
 * first: a connection never made, a lost connection, write or memory errors, an upload refused
 * with 550, a missing resource, an abort, and finally a general failure. CurlResultNeedsNewHandle
 * shares the lost-connection test. DescribeTimeOut builds the wording for a timed-out transfer
 * from the limits it ran under.
 */
#include "net/http/CurlResultMapping.h"

#include <curl/curl.h>

#include <algorithm>
#include <string>

#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "net/http/ConnectionNotMadeException.h"

// Any result not listed, 0 included, maps to 101.
int32_t CurlResultToErrorCode(int32_t result) {
    switch (result) {
        case CURLE_COULDNT_RESOLVE_PROXY: return 207;
        case CURLE_COULDNT_RESOLVE_HOST: return 205;
        case CURLE_COULDNT_CONNECT: return 209;
        case CURLE_REMOTE_ACCESS_DENIED: return 208;
        case CURLE_OPERATION_TIMEDOUT: return 201;
        case CURLE_LOGIN_DENIED: return 204;
        default: return 101;
    }
}

// The last three results count only with the paired reply code; with any other code they return
// false.
bool IsConnectionFailure(int32_t result, int64_t responseCode) {
    switch (result) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_PARTIAL_FILE:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR: return true;
        case CURLE_LOGIN_DENIED: return responseCode == 421;
        case CURLE_WEIRD_SERVER_REPLY: return responseCode == 425;
        case CURLE_QUOTE_ERROR: return responseCode == 451;
        default: return false;
    }
}

std::string CurlResultText(int32_t result, int64_t responseCode) {
    std::string text = curl_easy_strerror(static_cast<CURLcode>(result));
    if (responseCode != 0) text += " (" + std::to_string(responseCode) + ")";
    return text;
}

// A handle is replaced after every lost connection and after the write and out-of-memory results,
// the ones ThrowForCurlResult sends to the retry paths.
bool CurlResultNeedsNewHandle(int32_t result, int64_t responseCode) {
    return IsConnectionFailure(result, responseCode) || result == CURLE_WRITE_ERROR ||
           result == CURLE_OUT_OF_MEMORY;
}

bool IsConnectionNeverMade(int32_t result) {
    switch (result) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        // The library reports this only while it sets the connection up:
        // the request goes out after the handshake.
        case CURLE_SSL_CONNECT_ERROR: return true;
        default: return false;
    }
}

void ThrowForCurlResult(int32_t result, int64_t responseCode) {
    if (result == CURLE_OK) return;
    const std::string text = CurlResultText(result, responseCode);
    // Tested before IsConnectionFailure, which holds for all four of these results too, so they
    // throw ConnectionNotMadeException and not NoConnectionException.
    if (IsConnectionNeverMade(result)) {
        throw ConnectionNotMadeException(
            result == CURLE_SSL_CONNECT_ERROR ? text + ": the TLS handshake failed, so the request was not sent"
                                              : text,
            CurlResultToErrorCode(result));
    }
    if (IsConnectionFailure(result, responseCode)) {
        ThrowNoConnection(CodedMessageStream(CurlResultToErrorCode(result)) << text);
    }
    if (result == CURLE_WRITE_ERROR || result == CURLE_OUT_OF_MEMORY) {
        // Retryable with code 101 and a retry time limit of 1 s.
        ThrowRetryableWithTimeLimit(TimedCodedMessageStream(101, 1) << text);
    }
    if (result == CURLE_UPLOAD_FAILED && responseCode == 550) {
        // Counted as no connection with a retry limit of 2 * 3600 = 7200 s; an upload failure with
        // any other reply code falls through to the general exception.
        ThrowNoConnectionWithTimeLimit(TimedCodedMessageStream(101, 2 * 3600) << text);
    }
    // A 404 arrives here only through CURLE_HTTP_RETURNED_ERROR; other HTTP error codes reach the
    // general exception.
    if (result == CURLE_REMOTE_FILE_NOT_FOUND ||
        (result == CURLE_HTTP_RETURNED_ERROR && responseCode == 404)) {
        throw ResourceNotFoundException(text);
    }
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        ThrowTransferAborted(MessageStream() << "Transfer was aborted.");
    }
    throw GeneralSynchronizationException(text, CurlResultToErrorCode(result));
}

// Example for a request not sent, with connect 0 and total 60: connect becomes 300, then min(300,
// 60) = 60, so the text names 60 s.
std::string DescribeTimeOut(const TransferTimeLimits& limits, bool requestSent, int64_t replyBytes, double seconds) {
    constexpr int64_t kLibraryConnectSeconds = 300;
    if (!requestSent) {
        int64_t connect = limits.connectSeconds > 0 ? limits.connectSeconds : kLibraryConnectSeconds;
        if (limits.totalSeconds > 0) connect = std::min(connect, limits.totalSeconds);
        return "the connection and its TLS handshake were not completed in " + std::to_string(connect) + " s";
    }
    // The library checks its limits at least once a second.
    const bool totalLimitEnded =
        limits.totalSeconds > 0 && seconds + 1.0 >= static_cast<double>(limits.totalSeconds);
    const std::string arrived = " (" + std::to_string(replyBytes) + " bytes of it had arrived)";
    // Example with total 60: at 59.3 s, 59.3 + 1 >= 60, so the total limit is named; at 58.5 s the
    // low-speed limit is named instead.
    if (totalLimitEnded) {
        const std::string limit = "the request's time limit of " + std::to_string(limits.totalSeconds) + " s";
        if (replyBytes > 0) return "the reply was still coming when " + limit + " ended it" + arrived;
        return "the server did not answer within " + limit;
    }
    // Reached when there is no total limit or it had more than a second left.
    const std::string lowSpeed = "less than " + std::to_string(limits.lowSpeedBytesPerSecond) +
                                 " bytes a second for " + std::to_string(limits.lowSpeedSeconds) + " s";
    if (replyBytes > 0) return "the reply came too slowly: " + lowSpeed + arrived;
    return "the server did not answer: " + lowSpeed;
}

// The throw helpers take the stream by value and throw with its text, plus its code and retry
// limit where the stream carries them.
void ThrowTransferAborted(MessageStream stream) {
    throw TransferAbortedException(stream.GetText());
}

void ThrowNoConnection(CodedMessageStream stream) {
    throw NoConnectionException(stream.GetText(), stream.Code());
}

void ThrowNoConnectionWithTimeLimit(TimedCodedMessageStream stream) {
    throw NoConnectionException(stream.GetText(), stream.Code(),
                                static_cast<uint64_t>(stream.TimeLimit()));
}

void ThrowRetryableWithTimeLimit(TimedCodedMessageStream stream) {
    throw RetryableActionException(stream.GetText(), stream.Code(),
                                   static_cast<uint64_t>(stream.TimeLimit()));
}
