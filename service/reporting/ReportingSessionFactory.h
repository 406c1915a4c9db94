#pragma once

#include <memory>
#include <string>

#include "base/Fraction.h"
#include "core/logging/BrandingIdentityPair.h"
#include "service/reporting/IAccountCommandSender.h"

// A connected reporting session for the host list (an account's home
// node), without HTTP proxy, handed out as the sender of account commands;
// its last owner closes it. Throws when no host can be picked or TLS
// cannot be set up.
std::shared_ptr<IAccountCommandSender> CreateAccountCommandSender(const std::string& hostList,
                                                                  const BrandingIdentityPair& identity,
                                                                  const Fraction& timeout);
