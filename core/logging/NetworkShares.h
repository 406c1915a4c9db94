#pragma once

#include <string>

// A share path here is a folder that is already mounted. Connecting checks
// that it can be reached; credentials cannot be applied and are refused.
void ConnectNetworkShare(const std::string& sharePath, const std::string& user,
                         const std::string& password);
void DisconnectNetworkShare(const std::string& sharePath);
// The share part of a path: its first two folders ("/mnt/share" of
// "/mnt/share/a/b"); throws Exception 105 for a path that has none.
std::string GetNetworkShareRoot(const std::string& path);

// The Win32 codes of network failures: not ready, path or name not found,
// unexpected error, name deleted, logon failure.
bool IsNetworkUnreachableError(int code);
bool IsIpAddress(const std::string& text);
bool IsPrivateIPv4Address(const std::string& text);
