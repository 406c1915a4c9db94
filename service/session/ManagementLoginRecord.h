#pragma once

#include <string>

#include "core/logging/OptionalValue.h"

// Where and as whom the cloud commands of one command line connect. A
// field is "specified" once given (by the command "cloud" or by the
// branding file), also when its text is empty.
struct ManagementLoginRecord {
    OptionalValue<std::string> serverAddress;
    OptionalValue<std::string> httpUser;
    OptionalValue<std::string> httpPassword;
    OptionalValue<std::string> partner;
    OptionalValue<std::string> user;
    OptionalValue<std::string> password;
    OptionalValue<std::string> visa;
};

// The process-wide record. Server address, HTTP user and HTTP password not
// specified yet are taken from the branding file (parameters 8, 9 and 10,
// the last two unscrambled) and then kept; a branding file that cannot be
// read fails the call and stores nothing. Main thread only.
ManagementLoginRecord GetManagementLoginRecord();
// Replaces all seven fields, flags included.
void SetManagementLoginRecord(const ManagementLoginRecord& record);
