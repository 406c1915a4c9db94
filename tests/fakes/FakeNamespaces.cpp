/*
 * Builds altered copies of the generated management and reporting namespace tables, so a fake
 * reply can be written with a SOAP 1.2 envelope or with its service namespaces moved to another
 * URI. Each variant is built once, on the first call of FakeReplyNamespaces; any other action gets
 * the generated table unchanged.
 */
#include "tests/fakes/FakeNamespaces.h"

#include <stdsoap2.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "service/soap/generated/Namespaces.h"

namespace {

// Copies of a table whose rows may point into `texts`.
struct FakeNamespacesVariant {
    // A deque keeps its elements in place as more are appended, so the c_str pointers stored in
    // earlier rows stay valid; a vector could reallocate and leave them dangling.
    std::deque<std::string> texts;
    std::vector<struct Namespace> rows;
};

FakeNamespacesVariant FakeNamespacesBuild(const struct Namespace* table, FakeAction action) {
    FakeNamespacesVariant variant;
    // Generated tables end with a row whose id is null, and the copy repeats that convention.
    for (const struct Namespace* row = table; row->id != nullptr; ++row) {
        struct Namespace copy = *row;
        if (action == FakeAction::Soap12 && std::strcmp(row->id, "SOAP-ENV") == 0) {
            copy.ns = "http://www.w3.org/2003/05/soap-envelope";
            // The SOAP 1.1 URI moves into `in`, the alternative namespace gSOAP accepts on input,
            // while `ns` is written as the 1.2 envelope.
            copy.in = "http://schemas.xmlsoap.org/soap/envelope/";
        } else if (action == FakeAction::Soap12 && std::strcmp(row->id, "SOAP-ENC") == 0) {
            copy.ns = "http://www.w3.org/2003/05/soap-encoding";
            copy.in = "http://schemas.xmlsoap.org/soap/encoding/";
        } else if (action == FakeAction::WrongNamespace &&
                   (std::strncmp(row->id, "mansvc", 6) == 0 || std::strcmp(row->id, "repsvc") == 0)) {
            // The new URI is the old one behind a fixed prefix; the old one is kept in `in`.
            variant.texts.push_back(std::string("urn:fake:elsewhere:") + row->ns);
            copy.ns = variant.texts.back().c_str();
            copy.in = row->ns;
        }
        variant.rows.push_back(copy);
    }
    variant.rows.push_back({nullptr, nullptr, nullptr, nullptr});
    return variant;
}

}  // namespace

struct Namespace* FakeReplyNamespaces(bool reporting, FakeAction action) {
    // Function-local statics are built on first use and live until exit, so the returned row
    // pointers stay usable across calls.
    static FakeNamespacesVariant managementWrong =
        FakeNamespacesBuild(ManagementServiceNamespaces, FakeAction::WrongNamespace);
    static FakeNamespacesVariant managementSoap12 =
        FakeNamespacesBuild(ManagementServiceNamespaces, FakeAction::Soap12);
    static FakeNamespacesVariant reportingWrong =
        FakeNamespacesBuild(ReportingServiceNamespaces, FakeAction::WrongNamespace);
    static FakeNamespacesVariant reportingSoap12 =
        FakeNamespacesBuild(ReportingServiceNamespaces, FakeAction::Soap12);
    if (action == FakeAction::WrongNamespace) {
        return (reporting ? reportingWrong : managementWrong).rows.data();
    }
    if (action == FakeAction::Soap12) {
        return (reporting ? reportingSoap12 : managementSoap12).rows.data();
    }
    return reporting ? ReportingServiceNamespaces : ManagementServiceNamespaces;
}
