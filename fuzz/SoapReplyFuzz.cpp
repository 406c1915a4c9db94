// Feeds arbitrary bytes as the reply to a management and a reporting
// service call, through the generated reply readers (envelope, header,
// fault and body) and the program's converters of what they read. Nothing
// may crash, read outside its input or leak.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

#include "service/soap/SoapStorageConverters.h"
#include "service/soap/SoapStorageNodeConverters.h"
#include "soapManagementServiceProxy.h"
#include "soapReportingServiceProxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        mansvc_15_7_0__EnumerateStorageNodesResponse nodes;
        ManagementServiceProxy proxy(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING);
        std::istringstream input(bytes);
        proxy.soap->is = &input;
        if (proxy.recv_EnumerateStorageNodes(nodes) == SOAP_OK) {
            for (const auto& wire : nodes.storageNodes.storageNodeInfo) {
                try {
                    (void)StorageNodeInfoFromSoap(wire);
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
        if (proxy.recv_EnumerateStorages(storages) == SOAP_OK) {
            for (const auto& wire : storages.storages.storageInfo) {
                try {
                    (void)StorageInfoFromSoap(wire);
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
        (void)proxy.recv_SendAccountCommand(sent);
        proxy.soap->is = nullptr;
        proxy.destroy();
    }
    return 0;
}
