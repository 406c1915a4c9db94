#pragma once

#include <cstdint>

#include "base/MessageStream.h"

// The program's code of a libcurl result: 207, 205, 209, 208, 201, 204, else 101.
int32_t CurlResultToErrorCode(int32_t result);
// A lost or refused connection, which the retry template tries again.
bool IsConnectionFailure(int32_t result, int64_t responseCode);
// The library's description of the result, then " (code)" when the code is not 0.
std::string CurlResultText(int32_t result, int64_t responseCode);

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
