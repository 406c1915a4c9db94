// Feeds arbitrary bytes as the reply to a management and a reporting
// service call, through the generated reply readers (envelope, header,
// fault and body) under the sessions' check of the reply's shape, and the
// program's converters of what they read. Nothing may crash, read outside
// its input or leak, and nothing read may be more than the input holds
// (abort otherwise): no more records than the input has elements of their
// name, and no record whose texts together are longer than the input (its
// field form, with a little room for the field names).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

#include "service/soap/SoapReplyShape.h"
#include "service/soap/SoapStorageConverters.h"
#include "service/soap/SoapStorageNodeConverters.h"
#include "soapManagementServiceProxy.h"
#include "soapReportingServiceProxy.h"

namespace {

// Room for the field names and separators of one record's field form.
constexpr size_t kFieldFormNames = 1024;

size_t Occurrences(const std::string& text, const std::string& name) {
    size_t count = 0;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + name.size())) ++count;
    return count;
}

template <typename Record>
void CheckWithinInput(const Record& record, size_t size) {
    std::ostringstream form;
    form << record;
    if (form.str().size() > size + kFieldFormNames) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        mansvc_15_7_0__EnumerateStorageNodesResponse nodes;
        ManagementServiceProxy proxy(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING);
        std::istringstream input(bytes);
        proxy.soap->is = &input;
        CheckSoapReplyShape(proxy.soap);
        if (proxy.recv_EnumerateStorageNodes(nodes) == SOAP_OK) {
            if (nodes.storageNodes.storageNodeInfo.size() > Occurrences(bytes, "storageNodeInfo")) std::abort();
            for (const auto& wire : nodes.storageNodes.storageNodeInfo) {
                try {
                    CheckWithinInput(StorageNodeInfoFromSoap(wire), size);
                } catch (const std::exception&) {
                }
            }
        }
        proxy.soap->is = nullptr;
        proxy.destroy();
    }
    {
        mansvc__EnumerateStoragesResponse storages;
        ManagementServiceProxy proxy(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING);
        std::istringstream input(bytes);
        proxy.soap->is = &input;
        CheckSoapReplyShape(proxy.soap);
        if (proxy.recv_EnumerateStorages(storages) == SOAP_OK) {
            if (storages.storages.storageInfo.size() > Occurrences(bytes, "storageInfo")) std::abort();
            for (const auto& wire : storages.storages.storageInfo) {
                try {
                    CheckWithinInput(StorageInfoFromSoap(wire), size);
                } catch (const std::exception&) {
                }
            }
        }
        proxy.soap->is = nullptr;
        proxy.destroy();
    }
    {
        repsvc__SendAccountCommandResponse sent;
        ReportingServiceProxy proxy(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING);
        std::istringstream input(bytes);
        proxy.soap->is = &input;
        CheckSoapReplyShape(proxy.soap);
        (void)proxy.recv_SendAccountCommand(sent);
        proxy.soap->is = nullptr;
        proxy.destroy();
    }
    return 0;
}
