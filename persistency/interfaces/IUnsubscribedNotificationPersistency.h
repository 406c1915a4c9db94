#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"

// The e-mail addresses that asked to receive no more notifications of a
// rule: one entry per address and rule. Only the SQL databases keep them.
class IUnsubscribedNotificationPersistency {
public:
    // Stores the address exactly as given (no trimming, no case change).
    virtual void Unsubscribe(const std::string& emailAddress, int32_t ruleId) = 0;
    // Removing an entry that is not stored is reported by an exception.
    virtual void RemoveUnsubscription(const std::string& emailAddress, int32_t ruleId) = 0;
    // Removes the address's entries of every rule; none stored is an error.
    virtual void RemoveEmailUnsubscription(const std::string& emailAddress) = 0;
    virtual std::unique_ptr<IForwardIterator<std::string>> EnumerateUnsubscribedEmailAddresses(int32_t ruleId) = 0;
    virtual ~IUnsubscribedNotificationPersistency() = default;
};
