#include "net/http/CurlResultMapping.h"

#include <curl/curl.h>

#include <string>

#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"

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

bool CurlResultNeedsNewHandle(int32_t result, int64_t responseCode) {
    return IsConnectionFailure(result, responseCode) || result == CURLE_WRITE_ERROR ||
           result == CURLE_OUT_OF_MEMORY;
}

void ThrowForCurlResult(int32_t result, int64_t responseCode) {
    if (result == CURLE_OK) return;
    const std::string text = CurlResultText(result, responseCode);
    if (IsConnectionFailure(result, responseCode)) {
        ThrowNoConnection(CodedMessageStream(CurlResultToErrorCode(result)) << text);
    }
    if (result == CURLE_WRITE_ERROR || result == CURLE_OUT_OF_MEMORY) {
        ThrowRetryableWithTimeLimit(TimedCodedMessageStream(101, 1) << text);
    }
    if (result == CURLE_UPLOAD_FAILED && responseCode == 550) {
        ThrowNoConnectionWithTimeLimit(TimedCodedMessageStream(101, 2 * 3600) << text);
    }
    if (result == CURLE_REMOTE_FILE_NOT_FOUND ||
        (result == CURLE_HTTP_RETURNED_ERROR && responseCode == 404)) {
        throw ResourceNotFoundException(text);
    }
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        ThrowTransferAborted(MessageStream() << "Transfer was aborted.");
    }
    throw GeneralSynchronizationException(text, CurlResultToErrorCode(result));
}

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
