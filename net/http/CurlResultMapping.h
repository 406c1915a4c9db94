#pragma once

#include <cstdint>

#include "base/MessageStream.h"

// The program's code of a libcurl result: 207, 205, 209, 208, 201, 204, else 101.
int32_t CurlResultToErrorCode(int32_t result);
// A lost or refused connection, which the retry template tries again.
bool IsConnectionFailure(int32_t result, int64_t responseCode);
// A failure to set the connection up (name look-up, connect, TLS
// handshake): no byte of the request left.
bool IsConnectionNeverMade(int32_t result);
// The library's description of the result, then " (code)" when the code is not 0.
std::string CurlResultText(int32_t result, int64_t responseCode);

// The time limits a transfer ran under, as the library was given them.
struct TransferTimeLimits {
    int64_t connectSeconds = 0;  // 0: the library's own 300 s
    int64_t totalSeconds = 0;    // 0: none
    int64_t lowSpeedBytesPerSecond = 0;
    int64_t lowSpeedSeconds = 0;  // 0: no low-speed limit
};
// What a transfer that timed out waited out, naming the limit: the connect
// with its TLS handshake (no byte of the request left), the whole
// request's limit (with a reply still coming, or none begun), or the
// low-speed limit. replyBytes counts the reply's head and body; seconds is
// how long the transfer ran.
std::string DescribeTimeOut(const TransferTimeLimits& limits, bool requestSent, int64_t replyBytes, double seconds);

// Whether the library handle must be replaced before the failure is thrown.
bool CurlResultNeedsNewHandle(int32_t result, int64_t responseCode);
// Throws the exception of a non-zero result; returns for 0.
void ThrowForCurlResult(int32_t result, int64_t responseCode);

// A coded message with a retry time limit in seconds.
class TimedCodedMessageStream : public CodedMessageStream {
public:
    TimedCodedMessageStream(int32_t code, int32_t timeLimitSeconds)
        : CodedMessageStream(code), m_timeLimit(timeLimitSeconds) {}
    int32_t TimeLimit() const { return m_timeLimit; }

    template <typename T>
    TimedCodedMessageStream& operator<<(const T& value) {
        CodedMessageStream::operator<<(value);
        return *this;
    }

private:
    int32_t m_timeLimit;
};

[[noreturn]] void ThrowTransferAborted(MessageStream stream);
[[noreturn]] void ThrowNoConnection(CodedMessageStream stream);
[[noreturn]] void ThrowNoConnectionWithTimeLimit(TimedCodedMessageStream stream);
[[noreturn]] void ThrowRetryableWithTimeLimit(TimedCodedMessageStream stream);
