#pragma once

#include <cstdint>
#include <string>

// The components of the product family, as they name themselves to the
// service's servers in the "X-Application-Info" header.
enum class ApplicationKind : int32_t {
    BackupClient = 1,
    Quindle = 2,  // this program
    ManagementService = 3,
    StorageNode = 4,
    ManagementConsole = 5,
    ReportingService = 6,
    RestoreService = 7,
    DeploymentAgent = 8,
};

// "Basic " and the Base64 form of user, ":" and password.
std::string MakeBasicAuthorization(const std::string& user, const std::string& password);
// The component's name; "Undefined" (with an assertion) for other values.
std::string GetApplicationName(int32_t kind);
// The name, "/" and the product version without its build tag.
std::string MakeApplicationInfo(int32_t kind);
