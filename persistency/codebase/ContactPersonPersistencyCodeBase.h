#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IContactPersonPersistency.h"

// Partners' contact persons in the table "contact_person". Open converts
// the older structure with one name field (it becomes the first name).
class ContactPersonPersistencyCodeBaseToBeInherited : public IContactPersonPersistency, public ICodeBaseTableOpener {
public:
    ContactPersonPersistencyCodeBaseToBeInherited(const CodeBaseTableFactory& factory, bool flushAfterEachChange);
    ~ContactPersonPersistencyCodeBaseToBeInherited() override;
    ContactPersonPersistencyCodeBaseToBeInherited(const ContactPersonPersistencyCodeBaseToBeInherited&) = delete;
    ContactPersonPersistencyCodeBaseToBeInherited& operator=(const ContactPersonPersistencyCodeBaseToBeInherited&) =
        delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;

    ContactPersonInfo GetContactPerson(int32_t id) override;
    int32_t AddContactPerson(const ContactPersonInfo& person) override;
    void ModifyContactPerson(const ContactPersonInfo& person) override;
    // A person whose id no record carries fails as not found and changes
    // nothing.
    void ModifyContactPersonByScan(const ContactPersonInfo& person) override;
    void RemoveContactPerson(int32_t id) override;
    ContactPersonIterator EnumeratePartnerContactPersons(int32_t partnerId) override;
    ContactPersonIterator EnumeratePartnerContactPersonsByScan(int32_t partnerId) override;
    ContactPersonIterator EnumerateContactPersons() override;

private:
    void EnsureOpen();
    void SeekContactPerson(int32_t id);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    // Kept for the derived classes; every edit flushes.
    bool m_flushAfterEachChange;
};

class ContactPersonPersistencyCodeBase final : public ContactPersonPersistencyCodeBaseToBeInherited {
public:
    explicit ContactPersonPersistencyCodeBase(const CodeBaseTableFactory& factory)
        : ContactPersonPersistencyCodeBaseToBeInherited(factory, true) {}
};
