#include "service/soap/SoapErrors.h"

#include <openssl/err.h>

#include <system_error>
#include <utility>

#include "core/logging/LogRecord.h"
#include "core/util/HttpBasics.h"
#include "core/util/OtherExceptions.h"
#include "core/util/RetryableActionException.h"
#include "service/soap/SoapReplyBound.h"
#include "service/soap/SoapReplyEnd.h"
#include "service/soap/SoapReplyShape.h"
#include "service/soap/SoapTransport.h"
#include "soapH.h"

IncompatibleProtocolException::IncompatibleProtocolException(const std::string& message)
    : Exception(message, 211) {
    LogRecordStart(LogLevel::Warning) << "[IncompatibleProtocol] " << message;
}

void ThrowIncompatibleProtocol(MessageStream stream) {
    throw IncompatibleProtocolException(stream.GetText());
}

std::string GetSoapErrorText(struct soap* context) {
    if (*soap_faultcode(context) == nullptr) {
        soap_set_fault(context);
    }
    const char** text = soap_faultstring(context);
    if (text != nullptr && *text != nullptr) return *text;
    return "Unknown SOAP error.";
}

namespace {

bool IsSoapProtocolError(int code) {
    switch (code) {
        case SOAP_TAG_MISMATCH: case SOAP_TYPE: case SOAP_SYNTAX_ERROR: case SOAP_NO_TAG:
        case SOAP_MUSTUNDERSTAND: case SOAP_NAMESPACE: case SOAP_VERSIONMISMATCH: case SOAP_REQUIRED:
        case SOAP_PROHIBITED: case SOAP_OCCURS: case SOAP_LENGTH:
            return true;
        default:
            return false;
    }
}

// The runtime's own text lists the configured time-outs whether or not
// one ran out; say what happened instead.
std::string DescribeEndOfInput(struct soap* context) {
    const std::string stall = DescribeSoapStall(context);
    if (!stall.empty()) return stall;
    if (context->errnum != 0) {
        return "The connection to the service was lost: " + std::system_category().message(context->errnum);
    }
    return "The service closed the connection before its answer was complete";
}

bool IsHttpStatusCode(int code) { return code >= 100 && code <= 599; }

// The HTTP status of the reply that ended the call with `code`, when that
// reply was read as far as its status: the runtime reports a status it does
// not take as the code itself, and a fault other than a Client one with the
// status it came with. 0 otherwise, a Client fault included: the service
// refused the request before it acted on it.
int FailedReplyStatus(struct soap* context, int code) {
    if (IsHttpStatusCode(code)) return code;
    if (code == SOAP_SVR_FAULT || code == SOAP_FAULT) return context->status;
    return 0;
}

// The service's own account of a failure: a fault whose detail, of either
// SOAP version, carries an operation result.
bool FaultCarriesOperationResult(struct soap* context) {
    const SOAP_ENV__Fault* fault = context->fault;
    if (fault == nullptr) return false;
    return (fault->detail != nullptr && fault->detail->operationResult != nullptr) ||
           (fault->SOAP_ENV__Detail != nullptr && fault->SOAP_ENV__Detail->operationResult != nullptr);
}

}  // namespace

void ThrowSoapError(struct soap* context, int code) {
    std::string text = code == SOAP_OK ? std::string() : GetSoapErrorText(context);
    // The runtime says only "HTTP Error" for an HTTP status; an operator
    // needs the status itself (a gateway's 502 is no lost connection of ours).
    if (IsHttpStatusCode(code)) text = DescribeServiceHttpStatus(code);
    const unsigned long tlsError = ERR_get_error();
    // Later entries belong to this failure too; left behind, they would be
    // read as the detail of the next one.
    ERR_clear_error();
    if (code == SOAP_OK) return;
    // A reply over its bound would come the same from any node and on any
    // connection: not a lost connection, so nothing asks for it again.
    const std::string broken = SoapReplyBoundBroken(context);
    if (!broken.empty()) throw ReplyRefusedException(broken, 101);
    // So would a reply of a shape the services never send.
    ThrowIfSoapReplyRefused(context);
    // A connect or TLS handshake that waited out its time-out is a node
    // that does not answer, whatever error the runtime reports for it.
    if (SoapConnectFailed(context) && SoapCallStalled(context)) {
        throw NoConnectionException(DescribeSoapStall(context), 206);
    }
    if (code == SOAP_SSL_ERROR && SoapPeerClosedConnection(context)) {
        throw NoConnectionException(SoapConnectFailed(context)
                                        ? "The service closed the connection during its TLS handshake"
                                        : "The service closed the connection before its answer was complete",
                                    206);
    }
    if (IsRetryableHttpStatus(code)) {
        throw NoConnectionException(text, 206);
    }
    // A reply whose connection ended part way is a lost connection, whatever
    // the parser made of the part that came.
    if (const std::string cut = DescribeSoapReplyCut(context); !cut.empty() && !SoapConnectFailed(context)) {
        const std::string stall = DescribeSoapStall(context);
        throw NoConnectionException(stall.empty() ? cut : stall, 206);
    }
    // A head line too long for the runtime: the runtime names a status
    // the service never sent.
    if (const std::string head = DescribeSoapHeadRefusal(context); !head.empty()) {
        throw ReplyRefusedException(head, 101);
    }
    if (code == SOAP_EOF) {
        throw NoConnectionException(DescribeEndOfInput(context), 206);
    }
    if (code == SOAP_TCP_ERROR) {
        throw NoConnectionException(text, 206);
    }
    if (IsSoapProtocolError(code)) {
        throw IncompatibleProtocolException(text);
    }
    if (code == SOAP_SSL_ERROR && tlsError != 0) {
        char detail[256] = {};
        ERR_error_string_n(tlsError, detail, sizeof detail);
        throw Exception(text + "OpenSSL details: " + detail, 101);
    }
    if (MayFollowTheRequestsWork(FailedReplyStatus(context, code)) && !FaultCarriesOperationResult(context)) {
        throw SoapFailureStatusException(text);
    }
    throw Exception(text, 101);
}

void ThrowIfSoapReplyRefused(struct soap* context) {
    const std::string refusal = SoapReplyRefusal(context);
    if (!refusal.empty()) throw ReplyRefusedException(refusal, 211);
}

bool IsInconclusiveSoapReply(const Exception& failure) {
    return dynamic_cast<const IncompatibleProtocolException*>(&failure) != nullptr ||
           dynamic_cast<const ReplyRefusedException*>(&failure) != nullptr ||
           dynamic_cast<const SoapFailureStatusException*>(&failure) != nullptr;
}

void CheckSoapResult(int code, struct soap* context) {
    // The runtime may read past a refusal to a fault, or take the end of
    // the reading for the end of the reply.
    ThrowIfSoapReplyRefused(context);
    if (code == SOAP_OK) return;
    if (code == SOAP_SVR_FAULT && context != nullptr && context->fault != nullptr &&
        context->fault->detail != nullptr && context->fault->detail->operationResult != nullptr) {
        const auto* result = context->fault->detail->operationResult;
        ERR_clear_error();
        CodedMessageStream stream(result->errorCode);
        stream << result->errorMessage;
        ThrowExceptionWithCode(stream);
    }
    ThrowSoapError(context, code);
}
