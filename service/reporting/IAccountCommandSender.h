#pragma once

#include <string>

// Sends a command to a customer account through the service, which hands
// it to the account's device. Returns only when the service took it.
class IAccountCommandSender {
public:
    virtual void SendAccountCommand(const std::string& account, const std::string& token,
                                    const std::string& command, const std::string& parameters) = 0;
    virtual ~IAccountCommandSender() = default;
};
