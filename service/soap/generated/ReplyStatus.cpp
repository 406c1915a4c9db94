#include "service/soap/generated/ReplyStatus.h"

#include <cstring>

#include "soapH.h"

namespace {

const char* ReplyStatusLocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

// The fault code as read: the SOAP 1.1 faultcode or the SOAP 1.2 Code/Value.
const char* ReplyStatusFaultCode(const struct soap* context) {
    const SOAP_ENV__Fault* fault = context->fault;
    if (fault == nullptr) {
        return nullptr;
    }
    if (fault->faultcode != nullptr && *fault->faultcode != '\0') {
        return fault->faultcode;
    }
    if (fault->SOAP_ENV__Code != nullptr) {
        return fault->SOAP_ENV__Code->SOAP_ENV__Value;
    }
    return nullptr;
}

int ReplyStatusOfFaultCode(const char* code) {
    const char* name = ReplyStatusLocalName(code);
    if (std::strcmp(name, "Server") == 0 || std::strcmp(name, "Receiver") == 0) {
        return SOAP_SVR_FAULT;
    }
    if (std::strcmp(name, "Client") == 0 || std::strcmp(name, "Sender") == 0) {
        return SOAP_CLI_FAULT;
    }
    if (std::strcmp(name, "MustUnderstand") == 0) {
        return SOAP_MUSTUNDERSTAND;
    }
    if (std::strcmp(name, "VersionMismatch") == 0) {
        return SOAP_VERSIONMISMATCH;
    }
    return SOAP_FAULT;
}

}  // namespace

int ReadReplyEnvelopeStart(struct soap* context) {
    if (soap_envelope_begin_in(context) != SOAP_OK) {
        // A successful HTTP answer whose body is no XML: the runtime gives
        // the HTTP status ("Error 200: HTTP 200 OK"), but the body is what
        // does not fit.
        if (context->error >= 200 && context->error <= 299) context->error = SOAP_NO_TAG;
        return context->error;
    }
    if (std::strcmp(ReplyStatusLocalName(context->tag), "Envelope") == 0 &&
        soap_match_tag(context, context->tag, "SOAP-ENV:Envelope") != SOAP_OK) {
        return context->error = SOAP_VERSIONMISMATCH;
    }
    return SOAP_OK;
}

int ReadReplyFaultStatus(struct soap* context) {
    const int readingStatus = context->error;
    const int faultStatus = soap_recv_fault(context, 0);
    const bool faultRead = (faultStatus == SOAP_CLI_FAULT || faultStatus == SOAP_SVR_FAULT ||
                            faultStatus == SOAP_FAULT || faultStatus == SOAP_MUSTUNDERSTAND ||
                            faultStatus == SOAP_VERSIONMISMATCH) &&
                           ReplyStatusFaultCode(context) != nullptr;
    if (faultRead) {
        return context->error = ReplyStatusOfFaultCode(ReplyStatusFaultCode(context));
    }
    context->error = readingStatus == SOAP_OK ? SOAP_NO_TAG : readingStatus;
    // The runtime's text at this point is the HTTP status ("Error 200: HTTP
    // 200 OK"); the reading failure is what went wrong.
    if (context->fault != nullptr) {
        context->fault->faultcode = nullptr;
        context->fault->faultstring = nullptr;
        context->fault->SOAP_ENV__Reason = nullptr;
        if (context->fault->SOAP_ENV__Code != nullptr) {
            context->fault->SOAP_ENV__Code->SOAP_ENV__Value = nullptr;
        }
    }
    soap_set_fault(context);
    return context->error;
}
