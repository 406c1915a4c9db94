#pragma once

#include <stdsoap2.h>

#include <fstream>
#include <memory>
#include <string>

#include "soapManagementServiceProxy.h"
#include "soapReportingServiceProxy.h"
#include "tests/core/logging/TlsTestSupport.h"
#include "tests/fakes/FakeServer.h"

// A test CA, and a server key and certificate for 127.0.0.1 signed by it,
// written into a temporary folder.
struct FakeServiceTestCredentials {
    FakeServiceTestCredentials() {
        KeyPointer caKey = NewKey();
        CertificateOrder caOrder;
        caOrder.commonName = "Quindle Test CA";
        caOrder.altNames = "";
        caOrder.isAuthority = true;
        X509Pointer ca = NewCertificate(caOrder, caKey.get());
        KeyPointer serverKey = NewKey();
        CertificateOrder serverOrder;
        serverOrder.commonName = "127.0.0.1";
        X509Pointer server = NewCertificate(serverOrder, serverKey.get(), ca.get(), caKey.get());
        std::ofstream(caFile) << CertificatePem(ca.get());
        std::ofstream(keyFile) << PrivateKeyPem(serverKey.get()) << CertificatePem(server.get());
    }

    TemporaryFolder folder;
    std::string caFile = folder.File("ca.pem");
    std::string keyFile = folder.File("server.pem");
};

// The proxy keeps only a pointer to its endpoint text: keep the text alive.
// Sets a proxy's context up as the program does (UTF-8 texts, keep-alive)
// and, for https, to verify the fake's certificate against the test CA.
inline void FakeServiceTestConfigure(struct soap* context, const std::string& caFile) {
    soap_set_mode(context, SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
    context->connect_timeout = 10;
    context->recv_timeout = 20;  // a fake that hangs fails the test instead
    soap_ssl_client_context(context, SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION, nullptr, nullptr, caFile.c_str(),
                            nullptr, nullptr);
}

inline void FakeServiceTestSetVisa(struct soap* context, const std::string& visa) {
    context->header = soap_new_SOAP_ENV__Header(context);
    context->header->common__visa = visa;
}

inline std::string FakeServiceTestVisa(const struct soap* context) {
    return context->header != nullptr ? context->header->common__visa : std::string();
}

// The service's error code in a Server fault's detail; 0 when there is none.
inline int FakeServiceTestErrorCode(const struct soap* context) {
    if (context->fault == nullptr || context->fault->detail == nullptr ||
        context->fault->detail->operationResult == nullptr) {
        return 0;
    }
    return context->fault->detail->operationResult->errorCode;
}
