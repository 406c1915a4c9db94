/*
 * Keeps the sender records of the e-mail service transport in "notification_amazon_ses_email": id,
 * address, endpoint, state and time. Append assigns the id from GetNextId. Records are found by id
 * on "Id_tag" and by address on "Email_tag", and listed by endpoint on "Endp_tag".
 * ReadSesEmailRecord and WriteSesEmailRecord share the column numbers of kSesEmailFields.
 * UpdateEmailTraits finds the record by its address and writes only that same address back, so it
 * cannot change an address.
 */
#include "persistency/codebase/NotificationAmazonSesEmailPersistencyCodeBase.h"

#include <iterator>

#include "codebase/IndexInfo.h"
#include "core/logging/AssertionHook.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/OptionalFieldWriters.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Column numbers follow this order: 0 id, 1 address, 2 endpoint, 3 state, 4 time.
const FieldInfo kSesEmailFields[] = {{"Id", FieldInfo::Int32},
                                     {"Email", FieldInfo::Character, 102},
                                     {"Endpoint", FieldInfo::Character, 77},
                                     {"State", FieldInfo::Int32},
                                     {"Timestamp", FieldInfo::Int32}};

// Built once, on the first call. The key widths 100 and 75 are the widths that SeekByAddress and
// EnumerateEmailTraitsByEndpoint pass to SesEmailSearchKey; they must agree.
const TableStructure& SesEmailStructure() {
    static const StaticTableStructure structure(kSesEmailFields, std::size(kSesEmailFields), [](TableStructure& s) {
        AddSingleFieldIndex(s, "Id_tag", "Id", 2);
        AddSubstringIndex(s, "Email_tag", "Email", 2, 100);
        AddSubstringIndex(s, "Endp_tag", "Endpoint", 1, 75);
    });
    return structure;
}

// Reads the record under the cursor and fills every member, so each optional comes back present.
void ReadSesEmailRecord(ICodeBaseTable& table, NotificationAmazonSesEmailTraits& traits) {
    traits.Id = table.GetInt32(0);
    traits.EmailAddress = table.GetText(1);
    traits.Endpoint = table.GetText(2);
    traits.State = table.GetInt32(3);
    traits.ModificationTime = table.GetUnixTime(4);
}

// Appending forces every member (an unset one as empty or 0); modifying
// writes only the members that are set.
void WriteSesEmailRecord(ICodeBaseTable& table, const NotificationAmazonSesEmailTraits& traits, bool force) {
    SetOptionalTextField(table, 1, traits.EmailAddress, force);
    SetOptionalTextField(table, 2, traits.Endpoint, force);
    if (traits.State.IsPresent()) {
        table.SetInt32(3, traits.State.Value());
    } else if (force) {
        table.SetInt32(3, 0);
    }
    if (traits.ModificationTime.IsPresent()) {
        SetInt32Time(table, 4, traits.ModificationTime.Value().Seconds());
    } else if (force) {
        table.SetInt32(4, 0);
    }
}

// Builds a one-part key from `text` at the given index width for an exact seek on a text tag.
std::string SesEmailSearchKey(const ICodeBaseTable& table, const std::string& text, size_t width) {
    SearchKey key = MakeSearchKey(table);
    AppendTextToSearchKey(key, text, width);
    return GetSearchKeyText(key);
}

}  // namespace

// m_environment is declared before m_table, so it exists when the table is created on it.
NotificationAmazonSesEmailPersistencyCodeBase::NotificationAmazonSesEmailPersistencyCodeBase(
    const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "notification_amazon_ses_email")) {}

// The table goes first because it was created on the environment.
NotificationAmazonSesEmailPersistencyCodeBase::~NotificationAmazonSesEmailPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void NotificationAmazonSesEmailPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(SesEmailStructure(), CodeBaseOpenMode::ReadWrite);
}

// Open is the only method that converts. The history may be null, and it is passed on as such; the
// other methods only open the table read-write.
void NotificationAmazonSesEmailPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> history) {
    QUINDLE_ASSERT(m_threadGuard.UsedFromCreatorThread());
    RunPersistencyOperation([&] {
        OpenTableInForm(*m_table, SesEmailStructure(), TableOpenForm::ConvertingOnRequest, history.get(), nullptr);
    });
}

// On success the cursor stays on the record, and the callers read or modify it there. The message
// carries the address.
void NotificationAmazonSesEmailPersistencyCodeBase::SeekByAddress(const std::string& address) {
    m_table->SelectTag("Email_tag");
    if (!m_table->SeekExact(SesEmailSearchKey(*m_table, address, 100))) {
        ThrowEntityNotFoundInCodeBase(MessageStream() << "Email \"" << address << "\" not found in the database.");
    }
}

void NotificationAmazonSesEmailPersistencyCodeBase::SeekById(int32_t id) {
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowEntityNotFoundInCodeBase(MessageStream()
                                      << "Email traits with id \"" << id << "\" not found in the database.");
    }
}

// Column 0 holds the new id; traits.Id is never read. Forcing the write stores an empty text or 0
// for every unset member.
int32_t NotificationAmazonSesEmailPersistencyCodeBase::AddEmailTraits(const NotificationAmazonSesEmailTraits& traits) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->BeginAppend(TableRecordRef{id, true});
        m_table->SetInt32(0, id);
        WriteSesEmailRecord(*m_table, traits, true);
        append->Commit();
        return id;
    });
}

void NotificationAmazonSesEmailPersistencyCodeBase::UpdateEmailTraits(const NotificationAmazonSesEmailTraits& traits) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        // An absent address is sought as an empty string, which throws not-found unless a record
        // has an empty address. The record reference comes from column 0 of the record found.
        SeekByAddress(traits.EmailAddress.IsPresent() ? traits.EmailAddress.Value() : std::string());
        auto modify = m_table->BeginModify(TableRecordRef{m_table->GetInt32(0), true});
        WriteSesEmailRecord(*m_table, traits, false);
        modify->Commit();
    });
}

void NotificationAmazonSesEmailPersistencyCodeBase::DeleteEmailTraits(int32_t id) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        // Seeking first makes an unknown id throw not-found before any delete begins.
        SeekById(id);
        auto erase = m_table->BeginDelete(TableRecordRef{id, true});
        erase->Commit();
    });
}

NotificationAmazonSesEmailTraits NotificationAmazonSesEmailPersistencyCodeBase::GetEmailTraitsByEmail(
    const std::string& address) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        SeekByAddress(address);
        NotificationAmazonSesEmailTraits traits;
        ReadSesEmailRecord(*m_table, traits);
        return traits;
    });
}

NotificationAmazonSesEmailTraits NotificationAmazonSesEmailPersistencyCodeBase::GetEmailTraitsById(int32_t id) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        SeekById(id);
        NotificationAmazonSesEmailTraits traits;
        ReadSesEmailRecord(*m_table, traits);
        return traits;
    });
}

std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>>
NotificationAmazonSesEmailPersistencyCodeBase::EnumerateEmailTraitsByEndpoint(const std::string& endpoint) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The run of one endpoint ends at the first record of another.
        return MakeCursorEnumerator<NotificationAmazonSesEmailTraits>(
            m_table, "Endp_tag", SesEmailSearchKey(*m_table, endpoint, 75), kForwardExactCursor, ReadSesEmailRecord,
            [endpoint](ICodeBaseTable&, const NotificationAmazonSesEmailTraits& traits) {
                return traits.Endpoint.IsPresent() && traits.Endpoint.Value() == endpoint ? CursorVerdict::Yield
                                                                                           : CursorVerdict::Stop;
            });
    });
}

std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>>
NotificationAmazonSesEmailPersistencyCodeBase::EnumerateEmailTraits() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The empty key and the absence of a predicate yield every record in Id_tag order.
        return MakeCursorEnumerator<NotificationAmazonSesEmailTraits>(m_table, "Id_tag", "", kForwardExactCursor,
                                                                      ReadSesEmailRecord);
    });
}
