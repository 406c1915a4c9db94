/*
 * Stores notification templates in the "notification_template" table, one record per template or
 * partner version, with a unique index over TemplateId and PartnerId. Each public method runs its
 * body through RunPersistencyOperation. All but AddNotificationTemplate first open the table with
 * TemplateStructure and TemplateHistory. Lookups by Id go through SeekTemplate, which throws when
 * the record is missing, and reads map fields by position through ReadTemplateRecord.
 */
#include "persistency/codebase/NotificationTemplatePersistencyCodeBase.h"

#include <iterator>
#include <mutex>

#include "codebase/IndexInfo.h"
#include "codebase/TableStructureHistory.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Positions 0 to 4 used by every Get and Set call in this file follow this order, so inserting a
// field means renumbering them all.
const FieldInfo kTemplateFields[] = {{"Id", FieldInfo::Int32},
                                     {"TemplateId", FieldInfo::Int32},
                                     {"Name", FieldInfo::Character, 52},
                                     {"PartnerId", FieldInfo::Int32},
                                     {"Body", FieldInfo::Memo}};

const TableStructure& TemplateStructure() {
    static const StaticTableStructure structure(kTemplateFields, std::size(kTemplateFields), [](TableStructure& s) {
        AddSingleFieldIndex(s, "Id_tag", "Id", 2);
        AddSingleFieldIndex(s, "PtnId_tag", "PartnerId", 1);
        // Unique over records not deleted, so a partner holds at most one version of each
        // template; GetPartnerNotificationTemplate builds its key in the same field order.
        auto pair = std::make_shared<IndexInfo>("TmPt_tag", IIndexInfo::SkipDeleted | IIndexInfo::Unique);
        pair->AddItem("TemplateId", IndexInfo::None, -1, 10, 1);
        pair->AddItem("PartnerId", IndexInfo::None, -1, 10, 1);
        s.AddIndex(pair);
    });
    return structure;
}

// The one older structure had no TemplateId: each old template becomes the
// first record of its own TemplateId.
const TableStructureHistory& TemplateHistory() {
    static const TableStructureHistory history = [] {
        TableStructureHistory h;
        const std::string v0 = "F296D75D89C63639242E";
        h.AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                to.CopyField(from, "Id");
                to.CopyField(from, "Name");
                to.CopyField(from, "PartnerId");
                to.CopyMemoField(from, "Body");
                // An old record with Id 12 keeps Id 12, Name, PartnerId and Body, and gets
                // TemplateId 12.
                to.SetInt32("TemplateId", from.GetInt32("Id"));
            },
            v0);
        h.AddFieldChange(std::nullopt, FieldInfo("TemplateId", FieldInfo::Int32), v0, "Name");
        return h;
    }();
    return history;
}

void ReadTemplateRecord(ICodeBaseTable& table, NotificationTemplate& item) {
    item.Id = table.GetInt32(0);
    item.TemplateId = table.GetInt32(1);
    item.Name = table.GetText(2);
    item.PartnerId = table.GetInt32(3);
    item.Body = table.GetMemoValue(4);
}

[[noreturn]] void ThrowTemplateNotFound(int32_t id) {
    throw DatabaseLogicalException(
        (MessageStream() << "Notification template #" << id << " not found in the database.").GetText());
}

}  // namespace

NotificationTemplatePersistencyCodeBase::NotificationTemplatePersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "notification_template")) {}

// The table was created against this environment, so this object's reference to it is dropped
// before the environment is destroyed.
NotificationTemplatePersistencyCodeBase::~NotificationTemplatePersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void NotificationTemplatePersistencyCodeBase::EnsureConverted() {
    m_table->OpenTable(TemplateStructure(), TemplateHistory());
}

void NotificationTemplatePersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureConverted();
    });
}

void NotificationTemplatePersistencyCodeBase::SeekTemplate(int32_t id) {
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowTemplateNotFound(id);
    }
}

int32_t NotificationTemplatePersistencyCodeBase::AddNotificationTemplate(const NotificationTemplate& item) {
    return RunPersistencyOperation([&] {
        m_table->OpenTable(TemplateStructure(), CodeBaseOpenMode::ReadWrite);
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->BeginAppend(TableRecordRef{id, true});
        m_table->SetInt32(0, id);
        // A TemplateId of 0 starts a new template whose TemplateId is its own Id: with a next id
        // of 9, TemplateId 0 stores 9, while TemplateId 4 stores a version of template 4 for
        // item.PartnerId. That pair must not already exist, as TmPt_tag is unique.
        m_table->SetInt32(1, item.TemplateId != 0 ? item.TemplateId : id);
        m_table->SetText(2, item.Name.Get());
        m_table->SetInt32(3, item.PartnerId);
        m_table->SetMemoValue(4, item.Body.Get());
        append->Commit();
        return id;
    });
}

void NotificationTemplatePersistencyCodeBase::ModifyNotificationTemplate(const NotificationTemplate& item) {
    RunPersistencyOperation([&] {
        EnsureConverted();
        SeekTemplate(item.Id);
        // The stored TemplateId must equal the given one, so a record never moves to another
        // template.
        if (m_table->GetInt32(1) != item.TemplateId) {
            throw DatabaseLogicalException(
                "Notification template modification error: modification of templateId prohibited.");
        }
        // A different PartnerId leaves the stored record as it is and appends one with the same
        // TemplateId: stored Id 5, TemplateId 5, PartnerId 1 modified with PartnerId 7 adds a
        // record with a new Id, TemplateId 5 and PartnerId 7. That new Id is not returned.
        if (m_table->GetInt32(3) != item.PartnerId) {
            AddNotificationTemplate(item);
            return;
        }
        // Same partner: only Name and Body are rewritten; Id, TemplateId and PartnerId stay as
        // stored.
        auto modify = m_table->BeginModify(TableRecordRef{item.Id, true});
        m_table->SetText(2, item.Name.Get());
        m_table->SetMemoValue(4, item.Body.Get());
        modify->Commit();
    });
}

void NotificationTemplatePersistencyCodeBase::RemoveNotificationTemplate(int32_t id) {
    RunPersistencyOperation([&] {
        EnsureConverted();
        // Seeking first turns a missing Id into the not-found exception before any delete begins.
        SeekTemplate(id);
        auto erase = m_table->BeginDelete(TableRecordRef{id, true});
        erase->Commit();
    });
}

NotificationTemplate NotificationTemplatePersistencyCodeBase::GetNotificationTemplate(int32_t id) {
    return RunPersistencyOperation([&] {
        EnsureConverted();
        SeekTemplate(id);
        NotificationTemplate item;
        ReadTemplateRecord(*m_table, item);
        return item;
    });
}

bool NotificationTemplatePersistencyCodeBase::GetPartnerNotificationTemplate(int32_t templateId, int32_t partnerId,
                                                                             NotificationTemplate& result) {
    return RunPersistencyOperation([&] {
        EnsureConverted();
        // Exact search on the unique pair; on a miss false is returned and result is left as it
        // was.
        m_table->SelectTag("TmPt_tag");
        SearchKey key = MakeSearchKey(*m_table);
        AppendIntegerToSearchKey(key, templateId, 10);
        AppendIntegerToSearchKey(key, partnerId, 10);
        if (!m_table->SeekExact(key)) {
            return false;
        }
        ReadTemplateRecord(*m_table, result);
        return true;
    });
}

std::unique_ptr<IForwardIterator<NotificationTemplate>>
NotificationTemplatePersistencyCodeBase::EnumerateNotificationTemplates(int32_t partnerId) {
    return RunPersistencyOperation([&] {
        EnsureConverted();
        // The cursor starts at the partner's key on PtnId_tag, ordered by PartnerId, so that
        // partner's records are adjacent and the filter stops at the first record of another
        // partner.
        return MakeCursorEnumerator<NotificationTemplate>(
            m_table, "PtnId_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, partnerId)), kForwardExactCursor,
            ReadTemplateRecord, [partnerId](ICodeBaseTable&, const NotificationTemplate& item) {
                return item.PartnerId == partnerId ? CursorVerdict::Yield : CursorVerdict::Stop;
            });
    });
}

std::unique_ptr<IForwardIterator<NotificationTemplate>>
NotificationTemplatePersistencyCodeBase::EnumerateAllNotificationTemplates() {
    return RunPersistencyOperation([&] {
        EnsureConverted();
        return MakeCursorEnumerator<NotificationTemplate>(m_table, "PtnId_tag", "", kForwardExactCursor,
                                                          ReadTemplateRecord);
    });
}
