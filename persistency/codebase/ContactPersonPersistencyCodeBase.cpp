/*
 * Stores contact persons in the table "contact_person" and offers lookup, add, modify, remove and
 * enumeration over all persons or over one partner's persons. The layout has nine fields and two
 * tags. A structure history describes one version change that drops a single Name field and adds
 * four text fields. Each public operation runs in RunPersistencyOperation under the environment
 * mutex. Open opens the table against that history, and every other operation calls EnsureOpen,
 * which opens it in plain read-write mode. Two methods find records by scanning the table instead
 * of seeking on a tag, as alternatives to their tag-based twins.
 */
#include "persistency/codebase/ContactPersonPersistencyCodeBase.h"

#include <iterator>
#include <mutex>

#include "base/MessageStream.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Positions 0 to 8 here are the indices that the read and write functions use. The four Character
// fields are each 152 wide.
const FieldInfo kContactPersonFields[] = {
    {"Id", FieldInfo::Int32},
    {"PartnerId", FieldInfo::Int32},
    {"Types", FieldInfo::Int32},
    {"FirstName", FieldInfo::Character, 152},
    {"EmAddr", FieldInfo::Memo},
    {"PhNum", FieldInfo::Memo},
    {"Title", FieldInfo::Character, 152},
    {"LastName", FieldInfo::Character, 152},
    {"Position", FieldInfo::Character, 152},
};

const TableStructure& ContactPersonStructure() {
    static const StaticTableStructure structure(kContactPersonFields, std::size(kContactPersonFields),
                                                [](TableStructure& s) {
                                                    AddSingleFieldIndex(s, "Id_tag", "Id", 2);
                                                    // PartnerId is indexed so that the partner
                                                    // enumeration can seek straight to the start of one
                                                    // partner's range.
                                                    AddSingleFieldIndex(s, "PrtnId_tag", "PartnerId", 1);
                                                });
    return structure;
}

const TableStructureHistory& ContactPersonHistory() {
    // The history is built once, on first use, by a lambda called immediately, and it is kept for
    // the life of the program.
    static const std::unique_ptr<TableStructureHistory> history = [] {
        auto built = std::make_unique<TableStructureHistory>();
        const std::string v1 = "87414A2DA0C54078AA3B";
        // The copier for version v1 carries over Id, PartnerId, Types and the two memo fields. The
        // old Name becomes FirstName, and Title, LastName and Position start empty.
        built->AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                for (const char* name : {"Id", "PartnerId", "Types"}) {
                    to.CopyField(from, name);
                }
                to.CopyMemoField(from, "EmAddr");
                to.CopyMemoField(from, "PhNum");
                to.SetString("Title", "");
                to.SetString("FirstName", from.GetString("Name"));
                to.SetString("LastName", "");
                to.SetString("Position", "");
            },
            v1);
        // In v1 Name is dropped and FirstName, Title, LastName and Position are added, the same
        // change the copier above performs.
        built->AddFieldChange(FieldInfo("Name", FieldInfo::Character, 152), std::nullopt, v1, "");
        built->AddFieldChange(std::nullopt, FieldInfo("FirstName", FieldInfo::Character, 152), v1, "EmAddr");
        built->AddFieldChange(std::nullopt, FieldInfo("Title", FieldInfo::Character, 152), v1, "");
        built->AddFieldChange(std::nullopt, FieldInfo("LastName", FieldInfo::Character, 152), v1, "");
        built->AddFieldChange(std::nullopt, FieldInfo("Position", FieldInfo::Character, 152), v1, "");
        return built;
    }();
    return *history;
}

void ReadContactPersonRecord(ICodeBaseTable& table, ContactPersonInfo& person) {
    person.Id = table.GetInt32(0);
    person.PartnerId = table.GetInt32(1);
    // Types is stored as a signed int32 and reread as its unsigned raw bits.
    person.Types = ContactPersonTypeSet::FromRaw(static_cast<uint32_t>(table.GetInt32(2)));
    person.FirstName = table.GetString(3);
    person.EmailAddress = table.GetMemoValue(4);
    person.PhoneNumber = table.GetMemoValue(5);
    person.Title = table.GetString(6);
    person.LastName = table.GetString(7);
    person.Position = table.GetString(8);
}

const std::string& ContactPersonText(const OptionalValue<std::string>& member) {
    static const std::string empty;
    // An absent text maps to the empty string. Returning a reference to a function-local static
    // keeps that value valid after the call returns.
    return member.IsPresent() ? member.Value() : empty;
}

void WriteContactPersonRecord(ICodeBaseTable& table, const ContactPersonInfo& person) {
    // Field 0 (Id) is not written here: AddContactPerson sets it, and a modify keeps the stored
    // value. Every other absent member is written as 0 or empty, so a modify replaces all eight
    // fields, unlike the job table's partial update.
    table.SetInt32(1, person.PartnerId.IsPresent() ? person.PartnerId.Value() : 0);
    table.SetInt32(2, person.Types.IsPresent() ? static_cast<int32_t>(person.Types.Value().ToRaw()) : 0);
    table.SetString(3, ContactPersonText(person.FirstName));
    table.SetMemoValue(4, ContactPersonText(person.EmailAddress));
    table.SetMemoValue(5, ContactPersonText(person.PhoneNumber));
    table.SetString(6, ContactPersonText(person.Title));
    table.SetString(7, ContactPersonText(person.LastName));
    table.SetString(8, ContactPersonText(person.Position));
}

[[noreturn]] void ThrowContactPersonNotFound(int32_t id) {
    // The function is declared noreturn, so callers need no path after calling it.
    ThrowEntityNotFoundInCodeBase(MessageStream() << "Contact person #" << id << " not found in the database");
}

}  // namespace

ContactPersonPersistencyCodeBaseToBeInherited::ContactPersonPersistencyCodeBaseToBeInherited(
    const CodeBaseTableFactory& factory, bool flushAfterEachChange)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "contact_person")),
      m_flushAfterEachChange(flushAfterEachChange) {}

ContactPersonPersistencyCodeBaseToBeInherited::~ContactPersonPersistencyCodeBaseToBeInherited() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void ContactPersonPersistencyCodeBaseToBeInherited::EnsureOpen() {
    m_table->OpenTable(ContactPersonStructure(), CodeBaseOpenMode::ReadWrite);
}

// The table is opened against ContactPersonHistory, not against the argument.
void ContactPersonPersistencyCodeBaseToBeInherited::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        m_table->OpenTable(ContactPersonStructure(), ContactPersonHistory());
    });
}

void ContactPersonPersistencyCodeBaseToBeInherited::SeekContactPerson(int32_t id) {
    // On success the table stays on the found record, which GetContactPerson reads and
    // ModifyContactPerson and RemoveContactPerson change next.
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowContactPersonNotFound(id);
    }
}

ContactPersonInfo ContactPersonPersistencyCodeBaseToBeInherited::GetContactPerson(int32_t id) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        SeekContactPerson(id);
        ContactPersonInfo person;
        ReadContactPersonRecord(*m_table, person);
        return person;
    });
}

int32_t ContactPersonPersistencyCodeBaseToBeInherited::AddContactPerson(const ContactPersonInfo& person) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // The table always generates the Id here, so any Id already in person is ignored.
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->Append(TableEditOptions{id, true});
        m_table->SetInt32(0, id);
        WriteContactPersonRecord(*m_table, person);
        append->Commit();
        return id;
    });
}

void ContactPersonPersistencyCodeBaseToBeInherited::ModifyContactPerson(const ContactPersonInfo& person) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // An absent Id is sought as 0, and it fails unless a record has Id 0.
        const int32_t id = person.Id.IsPresent() ? person.Id.Value() : 0;
        SeekContactPerson(id);
        auto modify = m_table->Modify(TableEditOptions{id, true});
        WriteContactPersonRecord(*m_table, person);
        modify->Commit();
    });
}

void ContactPersonPersistencyCodeBaseToBeInherited::ModifyContactPersonByScan(const ContactPersonInfo& person) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        const int32_t id = person.Id.IsPresent() ? person.Id.Value() : 0;
        bool found = false;
        // With no tag selected, the loop walks the records one by one and compares field 0 with
        // the Id. An absent Id skips the walk and throws. For example, if Id 7 is in the third
        // record, Top lands on the first record, two Skip(1) calls reach it, and the loop breaks
        // with the table still on that record.
        if (person.Id.IsPresent()) {
            m_table->SelectTag("");
            for (bool more = m_table->Top(); more; more = m_table->Skip(1)) {
                if (m_table->GetInt32(0) == id) {
                    found = true;
                    break;
                }
            }
        }
        // Walking off the end leaves no record to change.
        if (!found) {
            ThrowContactPersonNotFound(id);
        }
        // The loop stopped on the matching record, so Modify changes that record.
        auto modify = m_table->Modify(TableEditOptions{id, true});
        WriteContactPersonRecord(*m_table, person);
        modify->Commit();
    });
}

void ContactPersonPersistencyCodeBaseToBeInherited::RemoveContactPerson(int32_t id) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        SeekContactPerson(id);
        // The delete is created and committed in a single expression.
        m_table->Delete(TableEditOptions{id, true})->Commit();
    });
}

IContactPersonPersistency::ContactPersonIterator ContactPersonPersistencyCodeBaseToBeInherited::EnumeratePartnerContactPersons(
    int32_t partnerId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<ContactPersonInfo>(
            MakeCursorEnumerator<ContactPersonInfo>(
                m_table, "PrtnId_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, partnerId)),
                kForwardExactCursor, ReadContactPersonRecord,
                [partnerId](ICodeBaseTable&, const ContactPersonInfo& person) {
                    // The seek starts at partnerId on PrtnId_tag, and the first record of another
                    // partner ends the walk. A record without a PartnerId would also end it,
                    // though ReadContactPersonRecord always sets one.
                    return person.PartnerId.IsPresent() && person.PartnerId.Value() == partnerId
                               ? CursorVerdict::Yield
                               : CursorVerdict::Stop;
                }),
            *m_environment);
    });
}

IContactPersonPersistency::ContactPersonIterator
ContactPersonPersistencyCodeBaseToBeInherited::EnumeratePartnerContactPersonsByScan(int32_t partnerId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<ContactPersonInfo>(
            MakeCursorEnumerator<ContactPersonInfo>(m_table, "", "", kRecordOrderCursor, ReadContactPersonRecord,
                                                    [partnerId](ICodeBaseTable&, const ContactPersonInfo& person) {
                                                        // With no tag and kRecordOrderCursor, records come
                                                        // in record order, deleted ones included. A record
                                                        // of another partner is skipped rather than ending
                                                        // the walk, so the whole table is read on each full
                                                        // enumeration.
                                                        return person.PartnerId.Value() == partnerId
                                                                   ? CursorVerdict::Yield
                                                                   : CursorVerdict::Skip;
                                                    }),
            *m_environment);
    });
}

IContactPersonPersistency::ContactPersonIterator ContactPersonPersistencyCodeBaseToBeInherited::EnumerateContactPersons() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<ContactPersonInfo>(
            MakeCursorEnumerator<ContactPersonInfo>(m_table, "Id_tag", "", kForwardExactCursor, ReadContactPersonRecord),
            *m_environment);
    });
}
