/*
 * Stores partner notification transports in the "notification_transport" table, indexed by Id and
 * by PartnerId. Each public method runs inside RunPersistencyOperation and first opens the table
 * read-write with TransportStructure; no history is passed, so no older structure is converted.
 * Writes go through WriteTransportRecord and reads through ReadTransportRecord, both addressing
 * fields by the position order of kTransportFields.
 */
#include "persistency/codebase/NotificationTransportPersistencyCodeBase.h"

#include <iterator>
#include <mutex>

#include "codebase/IndexInfo.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

const FieldInfo kTransportFields[] = {{"Id", FieldInfo::Int32},
                                      {"PartnerId", FieldInfo::Int32},
                                      {"Type", FieldInfo::Int32},
                                      {"Params", FieldInfo::Memo}};

const TableStructure& TransportStructure() {
    static const StaticTableStructure structure(kTransportFields, std::size(kTransportFields), [](TableStructure& s) {
        AddSingleFieldIndex(s, "Id_tag", "Id", 2);
        AddSingleFieldIndex(s, "Ptn_tag", "PartnerId", 1);
    });
    return structure;
}

void ReadTransportRecord(ICodeBaseTable& table, NotificationTransport& transport) {
    transport.Id = table.GetInt32(0);
    transport.PartnerId = table.GetInt32(1);
    // The type is stored as its integer value and cast back as it is.
    transport.Type = static_cast<NotificationTransportType::Enum>(table.GetInt32(2));
    transport.Parameters = table.GetMemoValue(3);
}

// Position 0, the Id, is left out: Add writes it itself and Modify keeps the stored one, so both
// can share this writer.
void WriteTransportRecord(ICodeBaseTable& table, const NotificationTransport& transport) {
    table.SetInt32(1, transport.PartnerId);
    table.SetInt32(2, transport.Type);
    table.SetMemoValue(3, transport.Parameters);
}

}  // namespace

NotificationTransportPersistencyCodeBase::NotificationTransportPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "notification_transport")) {}

// The table was created against this environment, so this object's reference to it is released
// first.
NotificationTransportPersistencyCodeBase::~NotificationTransportPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void NotificationTransportPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(TransportStructure(), CodeBaseOpenMode::ReadWrite);
}

void NotificationTransportPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
    });
}

void NotificationTransportPersistencyCodeBase::SeekTransport(int32_t id) {
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        throw DatabaseLogicalException(
            (MessageStream() << "Notification transport #" << id << " not found in the database.").GetText());
    }
}

int32_t NotificationTransportPersistencyCodeBase::AddNotificationTransport(const NotificationTransport& transport) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The same Id is written at position 0, keys the append and is returned.
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->BeginAppend(TableRecordRef{id, true});
        m_table->SetInt32(0, id);
        WriteTransportRecord(*m_table, transport);
        append->Commit();
        return id;
    });
}

void NotificationTransportPersistencyCodeBase::RemoveNotificationTransport(int32_t id) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        // Seeking first makes a missing Id throw before any delete begins.
        SeekTransport(id);
        auto erase = m_table->BeginDelete(TableRecordRef{id, true});
        erase->Commit();
    });
}

void NotificationTransportPersistencyCodeBase::ModifyNotificationTransport(const NotificationTransport& transport) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        // Every field but Id is overwritten, PartnerId included, whereas a template modified for
        // another partner adds a record.
        SeekTransport(transport.Id);
        auto modify = m_table->BeginModify(TableRecordRef{transport.Id, true});
        WriteTransportRecord(*m_table, transport);
        modify->Commit();
    });
}

NotificationTransport NotificationTransportPersistencyCodeBase::GetNotificationTransport(int32_t id) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        if (!SeekInteger(*m_table, "Id_tag", id)) {
            throw DatabaseLogicalException(
                (MessageStream() << "Notification transport #" << id << " not found in the database").GetText());
        }
        NotificationTransport transport;
        ReadTransportRecord(*m_table, transport);
        return transport;
    });
}

std::unique_ptr<IForwardIterator<NotificationTransport>>
NotificationTransportPersistencyCodeBase::EnumerateNotificationTransports(int32_t partnerId) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // Starts at the partner's key on Ptn_tag, ordered by PartnerId; the filter stops at the
        // first record of another partner, so only that partner's adjacent run is yielded.
        return MakeCursorEnumerator<NotificationTransport>(
            m_table, "Ptn_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, partnerId)), kForwardExactCursor,
            ReadTransportRecord, [partnerId](ICodeBaseTable&, const NotificationTransport& transport) {
                return transport.PartnerId == partnerId ? CursorVerdict::Yield : CursorVerdict::Stop;
            });
    });
}

std::unique_ptr<IForwardIterator<NotificationTransport>>
NotificationTransportPersistencyCodeBase::EnumerateAllNotificationTransports() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // Empty start key and no filter: every record in Id_tag order.
        return MakeCursorEnumerator<NotificationTransport>(m_table, "Id_tag", "", kForwardExactCursor,
                                                           ReadTransportRecord);
    });
}
