#pragma once

#include <stdsoap2.h>

#include <string>

// A runtime context of one service call: the request is built in it and,
// after a successful call, it takes over the memory of the response. Its
// destruction frees both.
class SoapClientContext : public soap {
public:
    explicit SoapClientContext(const struct Namespace* namespaces);
    ~SoapClientContext();
    SoapClientContext(const SoapClientContext&) = delete;
    SoapClientContext& operator=(const SoapClientContext&) = delete;

    // Puts the visa into the next request of the context. Nothing happens
    // for a null context, or for an empty visa on a context without a header.
    static void SetVisa(struct soap* context, const std::string& visa);
    // The visa of the last response; empty without a context or header.
    static std::string GetVisa(const struct soap* context);
    // A copy of the text held by the context, for optional wire members.
    static std::string* NewSoapText(struct soap* context, const std::string& text);
    // Drops the header, so that the next request starts without one.
    static void ClearHeader(struct soap* context);
};
