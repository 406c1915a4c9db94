// The enumerating operations of the CodeBase partner persistency.
#include <mutex>

#include "codebase/SearchKey.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/PartnerRecordIo.h"
#include "persistency/codebase/PartnerTables.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

using PartnerVersion = std::pair<PartnerInfo, OptionalValue<UnixTime>>;

// Text of the integer search key for id on this table; the enumerations below pass it as the
// cursor's start key.
std::string PartnerEnumerationKey(const ICodeBaseTable& table, int32_t id) {
    return GetSearchKeyText(MakeIntegerSearchKey(table, id));
}

// Reads the memo of the version under the cursor when the set asks for it.
std::function<void(ICodeBaseTable&, PartnerInfo&)> PartnerMemoCompleter(std::shared_ptr<PartnerMemoStore> memo,
                                                                        const PartnerFieldSet& fields) {
    // Without Memo in the set an empty function is returned; otherwise the store reads the memo
    // text by the row's MemoId into the partner.
    if (!fields.Test(PartnerFieldType::Memo)) {
        return {};
    }
    return [memo](ICodeBaseTable& table, PartnerInfo& partner) {
        memo->ReadMemo(table.GetInt32(PartnerField::MemoId), partner);
    };
}

// The partner, its parent, grandparent... at most seven of them.
class PartnerAncestorEnumerator : public IForwardIterator<PartnerInfo> {
public:
    PartnerAncestorEnumerator(IPartnerPersistency& partners, int32_t id) : m_partners(partners), m_id(id) {}

    bool Next(PartnerInfo& item) override {
        // An id of 0 means no further ancestor: a partner without ParentId sets it at the step
        // below.
        if (m_id == 0 || m_ended) {
            return false;
        }
        // Each step is a separate GetPartnerInfoById call on the persistency, not a cursor, so no
        // lock is held between steps.
        item = m_partners.GetPartnerInfoById(m_id);
        const int32_t fetched = m_id;
        m_id = item.ParentId.IsPresent() ? item.ParentId.Value() : 0;
        // The eighth fetch makes m_count 8: that partner is not yielded, it is named in the error
        // log, and m_ended keeps later calls returning false. A chain of 7 whose seventh has no
        // parent ends normally on the next call.
        if (++m_count < 8) {
            return true;
        }
        LogRecordStart(LogLevel::Error) << "Partner #" << fetched << " may be a part of a cyclic partner dependency";
        m_ended = true;
        return false;
    }

private:
    IPartnerPersistency& m_partners;
    int32_t m_id;
    int m_count = 0;
    bool m_ended = false;
};

class PartnerAdvancedByIdsEnumerator : public IForwardIterator<AdvancedPartnerPropertiesInfoWithId> {
public:
    // m_next is initialised from m_ids, so m_ids must stay declared before it; the set is the
    // enumerator's own copy, walked in ascending id order.
    PartnerAdvancedByIdsEnumerator(IPartnerPersistency& partners, std::set<int32_t> ids)
        : m_partners(partners), m_ids(std::move(ids)), m_next(m_ids.begin()) {}

    bool Next(AdvancedPartnerPropertiesInfoWithId& item) override {
        if (m_next == m_ids.end()) {
            return false;
        }
        // Each id is looked up by its own GetPartnerRecordById call.
        const PartnerInfo partner = m_partners.GetPartnerRecordById(*m_next++);
        // Resetting the item keeps RegionId and ResponsibleUserId of a previous item from carrying
        // over when this partner has no advanced properties.
        item = AdvancedPartnerPropertiesInfoWithId();
        item.PartnerId = partner.Id;
        if (partner.AdvancedPartnerProperties.IsPresent()) {
            item.RegionId = partner.AdvancedPartnerProperties.Value().RegionId;
            item.ResponsibleUserId = partner.AdvancedPartnerProperties.Value().ResponsibleUserId;
        }
        return true;
    }

private:
    IPartnerPersistency& m_partners;
    std::set<int32_t> m_ids;
    std::set<int32_t>::const_iterator m_next;
};

// Copies every field of the raw row as stored, without any field set, and fetches the memo text
// through the store by MemoId.
void ReadPartnerRecordRow(PartnerMemoStore& memo, ICodeBaseTable& table, PartnerRecordCodeBase& row) {
    using namespace PartnerField;
    row.Id = table.GetInt32(Id);
    row.Actual = table.GetInt32(Actual);
    row.Timestamp = table.GetInt32(Timestamp);
    row.ModUserId = table.GetInt32(ModUserId);
    row.PartnerId = table.GetInt32(PartnerId);
    row.ParentId = table.GetInt32(ParentId);
    row.Level = table.GetInt32(Level);
    row.Name = table.GetString(Name);
    row.ChildServiceTypes = table.GetInt32(ChSvcTypes);
    row.ServiceType = table.GetInt32(SvcType);
    row.State = table.GetInt32(State);
    row.LocationId = table.GetInt32(LocationId);
    row.PrivateFlags = table.GetInt32(PrvtFlags);
    row.Flags = table.GetInt32(Flags);
    row.Country = table.GetString(PACountry);
    row.BillingContactPersonId = table.GetInt32(BilContId);
    row.TrialRegistrationTime = table.GetInt32(TriRegTm);
    row.TrialExpirationTime = table.GetInt32(TriExpTm);
    row.RegionId = table.GetInt32(RegionId);
    row.ResponsibleUserId = table.GetInt32(RespUserId);
    row.GreatPlainsId = table.GetInt32(GrPlainsId);
    row.AdvCode = table.GetString(AdvCode);
    row.LocCode = table.GetString(LocCode);
    row.ChannelPartnerId = table.GetInt32(ChanPtnId);
    row.MailingOption = table.GetInt32(MailingOpt);
    row.Memo = memo.ReadMemoText(table.GetInt32(MemoId));
    row.CreationTime = table.GetUnixTime(CreationTm);
    row.Uid = table.GetString(Uid);
}

}  // namespace

IPartnerPersistency::PartnerIterator PartnerPersistencyCodeBaseToBeInherited::EnumerateChildPartners(
    int32_t parentId, const PartnerFieldSet& fields) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        // The cursor starts at the parentId key on PrPaAc_tag and reads only the fields in the
        // set; the filter stops at the first row whose ParentId is absent or differs, and the
        // completer adds the memo when the set asks for it.
        return MakeLockingEnumerator<PartnerInfo>(
            MakeCursorEnumerator<PartnerInfo>(
                m_partnerTable, "PrPaAc_tag", PartnerEnumerationKey(*m_partnerTable, parentId), kForwardExactCursor,
                [fields](ICodeBaseTable& table, PartnerInfo& p) { ReadPartnerRecordSelectively(fields, table, p); },
                [parentId](ICodeBaseTable&, const PartnerInfo& p) {
                    return p.ParentId.IsPresent() && p.ParentId.Value() == parentId ? CursorVerdict::Yield
                                                                                     : CursorVerdict::Stop;
                },
                PartnerMemoCompleter(m_memo, fields)),
            *m_environment);
    });
}

IPartnerPersistency::PartnerIterator PartnerPersistencyCodeBaseToBeInherited::EnumerateAllPartners() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        // Copying the shared pointer lets the lambdas keep the memo store alive after this call
        // returns.
        std::shared_ptr<PartnerMemoStore> memo = m_memo;
        return MakeLockingEnumerator<PartnerInfo>(
            MakeCursorEnumerator<PartnerInfo>(
                m_partnerTable, "", "", kRecordOrderCursor, [](ICodeBaseTable&, PartnerInfo&) {},
                [](ICodeBaseTable& table, const PartnerInfo&) {
                    // The reader above is empty, so the filter tests the raw row: deleted rows and
                    // versions whose Actual is not Current are skipped, and the scan in record
                    // order runs to the end instead of stopping.
                    return !table.IsDeleted() && table.GetInt32(PartnerField::Actual) == PartnerVersionState::Current
                               ? CursorVerdict::Yield
                               : CursorVerdict::Skip;
                },
                [memo](ICodeBaseTable& table, PartnerInfo& p) {
                    // Runs only for yielded rows, reading the whole record and its memo.
                    ReadPartnerRecord(table, p);
                    memo->ReadMemo(table.GetInt32(PartnerField::MemoId), p);
                }),
            *m_environment);
    });
}

IPartnerPersistency::PartnerIterator PartnerPersistencyCodeBaseToBeInherited::EnumerateAncestorPartners(
    int32_t partnerId) {
    // No lock or cursor here: each Next calls back into this object's GetPartnerInfoById.
    return std::make_unique<PartnerAncestorEnumerator>(*this, partnerId);
}

IPartnerPersistency::AdvancedPropertiesIterator
PartnerPersistencyCodeBaseToBeInherited::EnumerateAdvancedPartnerProperties(int32_t parentId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        return MakeLockingEnumerator<AdvancedPartnerPropertiesInfoWithId>(
            MakeCursorEnumerator<AdvancedPartnerPropertiesInfoWithId>(
                m_partnerTable, "PrPaTm_tag", PartnerEnumerationKey(*m_partnerTable, parentId), kForwardExactCursor,
                [](ICodeBaseTable& table, AdvancedPartnerPropertiesInfoWithId& item) {
                    item.PartnerId = table.GetInt32(PartnerField::PartnerId);
                    item.RegionId = table.GetInt32(PartnerField::RegionId);
                    item.ResponsibleUserId = table.GetInt32(PartnerField::RespUserId);
                },
                [parentId](ICodeBaseTable& table, const AdvancedPartnerPropertiesInfoWithId&) {
                    // ParentId is read from the row, as the reader does not fill it. Under parent
                    // 3 the run could hold an older version of child 10 (skipped), its current
                    // version (yielded), then a row of parent 4, which stops the enumeration.
                    if (table.GetInt32(PartnerField::ParentId) != parentId) {
                        return CursorVerdict::Stop;
                    }
                    return table.GetInt32(PartnerField::Actual) == PartnerVersionState::Current ? CursorVerdict::Yield
                                                                                                 : CursorVerdict::Skip;
                }),
            *m_environment);
    });
}

IPartnerPersistency::AdvancedPropertiesIterator
PartnerPersistencyCodeBaseToBeInherited::EnumerateAdvancedPartnerPropertiesByPartnerIds(
    const std::set<int32_t>& partnerIds) {
    // partnerIds is copied into the enumerator, which looks each id up only when Next reaches it.
    return std::make_unique<PartnerAdvancedByIdsEnumerator>(*this, partnerIds);
}

IPartnerPersistency::PartnerVersionIterator PartnerPersistencyCodeBaseToBeInherited::EnumerateAllPartnerVersions(
    const PartnerFieldSet& fields) {
    // The explicit return type converts the unique_ptr of the concrete enumerator into
    // PartnerVersionIterator.
    return RunPersistencyOperation([&]() -> PartnerVersionIterator {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        std::shared_ptr<PartnerMemoStore> memo = m_memo;
        // Decided once here so the reader does not test the set for every row.
        const bool withMemo = fields.Test(PartnerFieldType::Memo);
        auto versions = MakeCursorEnumerator<PartnerVersion>(
            m_partnerTable, "", "", kRecordOrderCursor, [fields, memo, withMemo](ICodeBaseTable& table, PartnerVersion& v) {
                ReadPartnerRecordSelectively(fields, table, v.first);
                if (withMemo) {
                    memo->ReadMemo(table.GetInt32(PartnerField::MemoId), v.first);
                }
                // The pair's second value is the row's Timestamp field read as a Unix time.
                v.second = table.GetUnixTime(PartnerField::Timestamp);
            });
        // The pair cursor is wrapped into the version iterator type and given the environment's
        // context, not the environment as in the other enumerations.
        return std::make_unique<LockingPairEnumerator<PartnerInfo, OptionalValue<UnixTime>>>(
            std::make_unique<PairSplittingEnumerator<PartnerInfo, OptionalValue<UnixTime>>>(std::move(versions)),
            m_environment->GetContext());
    });
}

IPartnerPersistency::PartnerVersionIterator PartnerPersistencyCodeBaseToBeInherited::EnumeratePartnerVersions(
    int32_t partnerId, const PartnerFieldSet& fields) {
    return RunPersistencyOperation([&]() -> PartnerVersionIterator {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        std::shared_ptr<PartnerMemoStore> memo = m_memo;
        const bool withMemo = fields.Test(PartnerFieldType::Memo);
        // Starts at the partnerId key on ParIdId_tg; the versions of one partner are read until a
        // row with another Id appears.
        auto versions = MakeCursorEnumerator<PartnerVersion>(
            m_partnerTable, "ParIdId_tg", PartnerEnumerationKey(*m_partnerTable, partnerId), kForwardExactCursor,
            [fields](ICodeBaseTable& table, PartnerVersion& v) {
                ReadPartnerRecordSelectively(fields, table, v.first);
                v.second = table.GetUnixTime(PartnerField::Timestamp);
            },
            [partnerId](ICodeBaseTable&, const PartnerVersion& v) {
                // The test depends on the item's Id, so an item whose Id is absent after the
                // selective read ends the enumeration at once.
                return v.first.Id.IsPresent() && v.first.Id.Value() == partnerId ? CursorVerdict::Yield
                                                                                 : CursorVerdict::Stop;
            },
            [memo, withMemo](ICodeBaseTable& table, PartnerVersion& v) {
                if (withMemo) {
                    memo->ReadMemo(table.GetInt32(PartnerField::MemoId), v.first);
                }
            });
        return std::make_unique<LockingPairEnumerator<PartnerInfo, OptionalValue<UnixTime>>>(
            std::make_unique<PairSplittingEnumerator<PartnerInfo, OptionalValue<UnixTime>>>(std::move(versions)),
            m_environment->GetContext());
    });
}

std::unique_ptr<IForwardIterator<PartnerRecordCodeBase>> PartnerPersistencyCodeBaseToBeInherited::EnumeratePartnerRecords() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        std::shared_ptr<PartnerMemoStore> memo = m_memo;
        // Raw rows for every record in Id_tag order, from an empty start key and with no filter.
        return MakeLockingEnumerator<PartnerRecordCodeBase>(
            MakeCursorEnumerator<PartnerRecordCodeBase>(
                m_partnerTable, "Id_tag", "", kForwardExactCursor,
                [memo](ICodeBaseTable& table, PartnerRecordCodeBase& row) { ReadPartnerRecordRow(*memo, table, row); }),
            *m_environment);
    });
}
