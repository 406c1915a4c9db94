#include "core/logging/HttpHeaderValues.h"

#include "core/config/ProductVersion.h"
#include "core/logging/AssertionHook.h"
#include "core/util/Base64Codec.h"

std::string MakeBasicAuthorization(const std::string& user, const std::string& password) {
    return "Basic " + GetBase64Codec().Encode(user + ":" + password);
}

std::string GetApplicationName(int32_t kind) {
    static const char* const kNames[] = {"BackupClient",      "Quindle",          "ManagementService",
                                         "StorageNode",       "ManagementConsole", "ReportingService",
                                         "RestoreService",    "DeploymentAgent"};
    if (kind >= 1 && kind <= 8) return kNames[kind - 1];
    QUINDLE_ASSERT_TEXT("!\"Undefined application name\"");
    return "Undefined";
}

std::string MakeApplicationInfo(int32_t kind) {
    return GetApplicationName(kind) + "/" + GetProductVersion(false);
}
