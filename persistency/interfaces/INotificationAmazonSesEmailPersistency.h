#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "model/NotificationRecords.h"

// The traits of the sender addresses of the e-mail service transport.
class INotificationAmazonSesEmailPersistency {
public:
    // Stores the traits (their Id is ignored) and returns the new Id; an
    // address stored already is a unique-constraint failure.
    virtual int32_t AddEmailTraits(const NotificationAmazonSesEmailTraits& traits) = 0;
    // The record of traits.EmailAddress takes the members that are set.
    virtual void UpdateEmailTraits(const NotificationAmazonSesEmailTraits& traits) = 0;
    virtual void DeleteEmailTraits(int32_t id) = 0;
    virtual NotificationAmazonSesEmailTraits GetEmailTraitsByEmail(const std::string& address) = 0;
    virtual NotificationAmazonSesEmailTraits GetEmailTraitsById(int32_t id) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>> EnumerateEmailTraitsByEndpoint(
        const std::string& endpoint) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>> EnumerateEmailTraits() = 0;
    virtual ~INotificationAmazonSesEmailPersistency() = default;

    void ModifyEmailTraits(const NotificationAmazonSesEmailTraits& traits) { UpdateEmailTraits(traits); }
    void RemoveEmailTraits(int32_t id) { DeleteEmailTraits(id); }
};
