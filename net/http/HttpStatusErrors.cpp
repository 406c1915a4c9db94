/*
 * Maps an unsuccessful HTTP status to the program's exception, testing 404, retryable statuses,
 * 401, unavailable statuses, 412 and 416 in that order, so the first match decides. Retryable and
 * unavailable statuses both use code 206, the latter with a 7200 s retry limit. The caller's code
 * serves only 412, 416 and the rest.
 */
#include "net/http/HttpStatusErrors.h"

#include "core/util/HttpBasics.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"

void ThrowHttpStatusError(const HttpResponse& response, const std::string& context, int32_t code) {
    const int32_t status = response.m_statusCode;
    const std::string text = context + " : " + response.m_reasonPhrase + " (" +
                             std::to_string(static_cast<uint32_t>(status)) + ")";
    if (status == 404) throw ResourceNotFoundException(text);
    if (IsRetryableHttpStatus(status)) throw NoConnectionException(text, 206);
    if (status == 401) throw UnauthorizedException(text);
    if (IsServerUnavailableHttpStatus(status)) throw NoConnectionException(text, 206, 2 * 3600);
    if (status == 412) throw SynchronizationPreconditionFailedException(text, code);
    if (status == 416) throw RequestedRangeNotSatisfiableException(text, code);
    throw GeneralSynchronizationException(text, code);
}
