#pragma once

#include <string>
#include <unordered_map>

#include "core/logging/UnixTime.h"

class AccountPersistencySql;

using RemovedAccountTokenMap = std::unordered_map<std::string, UnixTime>;

// The removed accounts (removal time not 0) whose tokens lie in the
// half-open range [startToken, endToken), compared byte-wise; an empty bound
// leaves that side open. An account without a token is an error.
RemovedAccountTokenMap BuildRemovedAccountTokenMap(AccountPersistencySql& accounts, const std::string& startToken,
                                                   const std::string& endToken);
