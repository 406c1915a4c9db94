/*
 * Sets up and tears down the runtime context, and reads and writes the visa header and
 * context-held text; the static helpers take a plain soap pointer, so they work on any context.
 */
#include "service/soap/SoapClientContext.h"

#include <new>

#include "soapH.h"

SoapClientContext::SoapClientContext(const struct Namespace* namespaces) {
    soap_init(this);
    soap_set_namespaces(this, namespaces);
}

SoapClientContext::~SoapClientContext() {
    // Context-held objects go first, then its plain memory, then its remaining state.
    soap_destroy(this);
    soap_end(this);
    soap_done(this);
}

void SoapClientContext::SetVisa(struct soap* context, const std::string& visa) {
    if (context == nullptr) return;
    if (context->header == nullptr) {
        if (visa.empty()) return;
        context->header = soap_new_SOAP_ENV__Header(context);
    }
    context->header->common__visa = visa;
}

std::string SoapClientContext::GetVisa(const struct soap* context) {
    if (context == nullptr || context->header == nullptr) return std::string();
    return context->header->common__visa;
}

void SoapClientContext::ClearHeader(struct soap* context) {
    // The old header is not freed here; its memory stays with the context until the context ends.
    if (context != nullptr) context->header = nullptr;
}

std::string* SoapClientContext::NewSoapText(struct soap* context, const std::string& text) {
    std::string* copy = soap_new_std__string(context);
    if (copy == nullptr) throw std::bad_alloc();
    *copy = text;
    return copy;
}
