#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/ContactPersonInfo.h"

// The contact persons of partners. A missing contact person is reported by
// DatabaseEntityNotFoundException.
class IContactPersonPersistency {
public:
    using ContactPersonIterator = std::unique_ptr<IForwardIterator<ContactPersonInfo>>;

    virtual ContactPersonInfo GetContactPerson(int32_t id) = 0;
    // The record's own Id is ignored; returns the new id.
    virtual int32_t AddContactPerson(const ContactPersonInfo& person) = 0;
    // Rewrites every member of the person with the record's Id; absent
    // members become 0 or empty.
    virtual void ModifyContactPerson(const ContactPersonInfo& person) = 0;
    // The same, finding the record by walking the table in record order.
    virtual void ModifyContactPersonByScan(const ContactPersonInfo& person) = 0;
    virtual void RemoveContactPerson(int32_t id) = 0;
    virtual ContactPersonIterator EnumeratePartnerContactPersons(int32_t partnerId) = 0;
    // In record order; removed records not yet packed away are included.
    virtual ContactPersonIterator EnumeratePartnerContactPersonsByScan(int32_t partnerId) = 0;
    virtual ContactPersonIterator EnumerateContactPersons() = 0;
    virtual ~IContactPersonPersistency() = default;

    // Other names callers use for the operations above.
    ContactPersonIterator EnumerateAllContactPersons() { return EnumerateContactPersons(); }
};
