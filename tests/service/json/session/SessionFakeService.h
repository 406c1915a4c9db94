#pragma once

#include <fstream>
#include <memory>

#include "core/logging/BrandingIdentityPair.h"
#include "tests/core/logging/TlsTestSupport.h"
#include "tests/fakes/FakeServer.h"
#include "tests/support/TempFolder.h"

// The fake service on one plain and `tlsPorts` TLS ports with a test CA,
// its requests logged to requests.jsonl in the folder, and one storage
// node (its id in `nodeId`). The session trusts the CA through the branding
// pair, as the program trusts the service's own certificates.
inline std::unique_ptr<FakeServer> StartSessionFakeService(const testsupport::TempFolder& folder, int tlsPorts,
                                                           BrandingIdentityPair& trusted, int& nodeId) {
    const ServerPki pki = NewServerPki();
    trusted.first = pki.caPem;
    std::ofstream(folder.File("server.pem")) << pki.serverPem;
    FakeServerOptions options;
    options.plainPorts = 1;
    options.tlsPorts = tlsPorts;
    options.keyFile = folder.File("server.pem");
    options.requestLogFile = folder.File("requests.jsonl");
    auto server = std::make_unique<FakeServer>(options);
    FakeStorageNode node;
    node.storageId = 1;
    node.name = "node1";
    node.host = "node1.test:443";
    nodeId = server->Cloud().AddStorageNode(node);
    return server;
}
