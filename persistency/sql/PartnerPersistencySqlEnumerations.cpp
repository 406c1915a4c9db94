/*
 * Builds the partner enumerations as forward iterators over SQL selects or over calls back into
 * the persistency. Each select statement is a function-local static, built on the first call and
 * reused with new bound values. The partner-list rows are then masked by field set, turned into
 * (partner, activeSince) pairs, collected into a map, or replayed through a per-partner history
 * cache. The iterators over identifiers and ancestors call GetPartnerInfoById at each Next, so
 * they hold a reference to the persistency and must not outlive it.
 */
#include <map>
#include <vector>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "persistency/schema/PartnerFieldMask.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/PartnerPersistencySql.h"
#include "persistency/sql/PartnerRowKinds.h"
#include "persistency/sql/PartnerSqlConditions.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Passes the inner iterator's partners through unchanged in order, only clearing or keeping fields
// as the field set says; the end of the inner iterator ends this one.
class PartnerFieldMaskIterator : public IForwardIterator<PartnerInfo> {
public:
    PartnerFieldMaskIterator(std::unique_ptr<IForwardIterator<PartnerInfo>> inner, const PartnerFieldSet& fields)
        : m_inner(std::move(inner)), m_fields(fields) {}

    bool Next(PartnerInfo& partner) override {
        if (!m_inner->Next(partner)) return false;
        ApplyPartnerFieldMask(m_fields, partner);
        return true;
    }

private:
    std::unique_ptr<IForwardIterator<PartnerInfo>> m_inner;
    PartnerFieldSet m_fields;
};

// Each version's partner with the time the version became active.
class PartnerVersionRowIterator : public PartnerVersionPairIterator {
public:
    explicit PartnerVersionRowIterator(std::unique_ptr<IForwardIterator<PartnerVersionRecord>> rows)
        : m_rows(std::move(rows)) {}

    // ActiveSince is stored as seconds, so it is rebuilt with FromSeconds; the pair is always
    // present, never left empty.
    bool Next(PartnerInfo& partner, OptionalValue<UnixTime>& activeSince) override {
        PartnerVersionRecord row;
        if (!m_rows->Next(row)) return false;
        partner = row.Partner;
        activeSince = UnixTime::FromSeconds(row.ActiveSince);
        return true;
    }

private:
    std::unique_ptr<IForwardIterator<PartnerVersionRecord>> m_rows;
};

// Owns a finished snapshot, so Next never touches the database; partners come out in ascending
// identifier order because the map is keyed by identifier.
class PartnersAtTimeIterator : public IForwardIterator<PartnerInfo> {
public:
    explicit PartnersAtTimeIterator(std::map<int32_t, PartnerInfo> partners)
        : m_partners(std::move(partners)), m_next(m_partners.begin()) {}

    bool Next(PartnerInfo& partner) override {
        if (m_next == m_partners.end()) return false;
        partner = (m_next++)->second;
        return true;
    }

private:
    std::map<int32_t, PartnerInfo> m_partners;
    std::map<int32_t, PartnerInfo>::const_iterator m_next;
};

class AdvancedPropertiesByIdsIterator : public IForwardIterator<AdvancedPartnerPropertiesInfoWithId> {
public:
    AdvancedPropertiesByIdsIterator(IPartnerPersistency& partners, std::set<int32_t> ids)
        : m_partners(partners), m_ids(std::move(ids)), m_next(m_ids.begin()) {}

    // Identifiers come in ascending set order, one database lookup per Next; an identifier that
    // cannot be found fails the way GetPartnerInfoById fails.
    bool Next(AdvancedPartnerPropertiesInfoWithId& item) override {
        if (m_next == m_ids.end()) return false;
        const PartnerInfo partner = m_partners.GetPartnerInfoById(*m_next++);
        // Reset first so that a partner without advanced properties does not keep the region and
        // user of the previous item.
        item = AdvancedPartnerPropertiesInfoWithId{};
        if (partner.AdvancedPartnerProperties.IsPresent()) {
            item.RegionId = partner.AdvancedPartnerProperties.Value().RegionId;
            item.ResponsibleUserId = partner.AdvancedPartnerProperties.Value().ResponsibleUserId;
        }
        item.PartnerId = partner.Id;
        return true;
    }

private:
    IPartnerPersistency& m_partners;
    std::set<int32_t> m_ids;
    std::set<int32_t>::const_iterator m_next;
};

// Climbs to the root; a chain of eight or more partners (a cycle among
// them) ends after seven with an error line.
class AncestorPartnerIterator : public IForwardIterator<PartnerInfo> {
public:
    static constexpr int32_t kAncestorBound = 8;

    AncestorPartnerIterator(IPartnerPersistency& partners, int32_t start) : m_partners(partners), m_next(start) {}

    // The first partner returned is the start partner itself, then its parent and so on: start 5
    // with parent 3 and 3 without a parent yields 5, then 3, then ends. A start of 0 yields
    // nothing.
    bool Next(PartnerInfo& partner) override {
        if (m_next == 0) return false;
        PartnerInfo fetched = m_partners.GetPartnerInfoById(m_next);
        // A missing ParentId counts as the root, stored as 0, which ends the climb at the next
        // call.
        m_next = fetched.ParentId.IsPresent() ? fetched.ParentId.Value() : 0;
        // m_count counts fetched partners, so the eighth fetch is logged and dropped instead of
        // returned.
        if (++m_count < kAncestorBound) {
            partner = fetched;
            return true;
        }
        LogRecordStart(LogLevel::Error) << "Partner #" << fetched.Id.Value()
                                        << " may be a part of a cyclic partner dependency";
        m_next = 0;
        return false;
    }

private:
    IPartnerPersistency& m_partners;
    int32_t m_next;
    int32_t m_count = 0;
};

struct PartnerTreeCacheEntry {
    // -1 marks a partner not yet seen in the history; IsPartnerASubPartner stops there with false.
    // A seen partner without a parent has 0.
    int32_t ParentId = -1;
    bool WasInProduction = false;
    // Zero means unset: TrialStart is the ActiveSince of the first version in trial, TrialEnd that
    // of the first later version not in trial.
    int64_t TrialStart = 0;
    int64_t TrialEnd = 0;
};

// What the version history has shown so far of each partner, by identifier.
class PartnerTreeCache {
public:
    // Entries are indexed directly by partner identifier, so memory grows with the largest
    // identifier seen, not with the partner count.
    PartnerTreeCache() { m_entries.reserve(100000); }

    PartnerTreeCacheEntry& At(int32_t id) {
        CheckNotNegative(id);
        // Grows to id + 1 with default entries, so At never fails for a non-negative identifier;
        // skipped identifiers get unseen entries.
        if (m_entries.size() <= static_cast<size_t>(id)) m_entries.resize(static_cast<size_t>(id) + 1);
        return m_entries[static_cast<size_t>(id)];
    }

    // Unlike At it never grows; an index equal to or above the size throws exception 105, which
    // IsPartnerASubPartner catches.
    const PartnerTreeCacheEntry& Checked(int32_t index) const {
        CheckNotNegative(index);
        if (static_cast<size_t>(index) >= m_entries.size()) {
            ThrowSpecificException105(MessageStream() << "Index \"" << index
                                                      << "\" exceeds range of partner tree cache [0, "
                                                      << m_entries.size() << ")");
        }
        return m_entries[static_cast<size_t>(index)];
    }

private:
    static void CheckNotNegative(int32_t id) {
        if (id < 0) ThrowSpecificException105(MessageStream() << "Partner Id should not be negative: " << id);
    }

    std::vector<PartnerTreeCacheEntry> m_entries;
};

class RemovedPartnerIterator : public IForwardIterator<RemovedPartnerInfo> {
public:
    static constexpr int32_t kSubPartnerSteps = 9;
    // Thirty days in seconds, 2,592,000.
    static constexpr int64_t kTrialIsRealThreshold = 30 * 86400;

    RemovedPartnerIterator(int32_t reference, const UnixTime& start,
                           std::unique_ptr<IForwardIterator<PartnerVersionRecord>> rows)
        : m_reference(reference), m_start(start.Seconds()), m_rows(std::move(rows)) {}

    bool Next(RemovedPartnerInfo& out) override {
        PartnerVersionRecord row;
        // Every row up to the end time updates the cache, including rows before the start time, so
        // the trial and production history is complete when a removal in the window is reached.
        while (m_rows->Next(row)) {
            const PartnerInfo& partner = row.Partner;
            const int32_t id = partner.Id.Value();
            const bool hasState = partner.State.IsPresent();
            PartnerTreeCacheEntry& entry = m_cache.At(id);
            // The cached parent is the one of the latest row read for the partner.
            entry.ParentId = partner.ParentId.IsPresent() ? partner.ParentId.Value() : 0;
            if (hasState && partner.State.Value() == PartnerState::InProduction) entry.WasInProduction = true;
            const bool inTrial = hasState && partner.State.Value() == PartnerState::InTrial;
            // Only the first trial period is tracked: once TrialStart and TrialEnd are set, later
            // trial versions change nothing.
            if (entry.TrialStart > 0 && entry.TrialEnd == 0 && !inTrial) {
                entry.TrialEnd = row.ActiveSince;
            } else if (entry.TrialStart == 0 && inTrial) {
                entry.TrialStart = row.ActiveSince;
            }
            // Reported are only versions active since the start time, carrying a removal time, for
            // the reference partner or one below it.
            if (row.ActiveSince < m_start || row.RemovalTime <= 0 || !IsPartnerASubPartner(id)) continue;

            out.RemovalTimestamp = UnixTime::FromSeconds(row.RemovalTime);
            out.Info = partner;
            const PartnerTreeCacheEntry& seen = m_cache.At(id);
            if (seen.WasInProduction) {
                out.IsReal = true;
            } else {
                // A partner still in trial at its removal version is measured up to that version:
                // trial from 1,000 and removal version at 2,593,001 gives 2,592,001 > 2,592,000,
                // so it is real. A partner never in trial or production gets 0 - 0 and is not
                // real.
                int64_t end = seen.TrialEnd;
                if (end == 0 && inTrial) end = row.ActiveSince;
                out.IsReal = end - seen.TrialStart > kTrialIsRealThreshold;
            }
            return true;
        }
        return false;
    }

private:
    // The reference partner itself counts. Otherwise it climbs cached parents at most nine steps:
    // reference 10, partner 42 with parent 17 whose parent is 10, gives true at the second step.
    // With reference 0 any chain ending at a root matches.
    bool IsPartnerASubPartner(int32_t partnerId) {
        if (partnerId == m_reference) return true;
        try {
            int32_t id = partnerId;
            // Makes an identifier outside the cache throw before the climb starts.
            m_cache.Checked(id);
            for (int32_t step = 0; step < kSubPartnerSteps; ++step) {
                id = m_cache.Checked(id).ParentId;
                if (id == m_reference) return true;
                if (id == -1) return false;
                if (step + 1 == kSubPartnerSteps) return false;
                // A parent identifier beyond the cache, one not yet seen in the rows, throws here
                // and ends in the warning branch below.
                m_cache.Checked(id);
            }
            return false;
        } catch (const SpecificException<105>& failure) {
            LogRecordStart(LogLevel::Warning) << "[EnumerateRemovedPartners][IsPartnerASubPartner] Partner # "
                                              << partnerId << ". Error: " << failure.what();
        } catch (const std::exception& failure) {
            LogRecordStart(LogLevel::Error) << "[EnumerateRemovedPartners][IsPartnerASubPartner] Partner # "
                                            << partnerId << ". Error: " << failure.what();
        }
        return false;
    }

    int32_t m_reference;
    int64_t m_start;
    PartnerTreeCache m_cache;
    std::unique_ptr<IForwardIterator<PartnerVersionRecord>> m_rows;
};

// Bound with one partner identifier; the ordering flag is 1 here, where the other statements in
// this file use 0.
const SelectStatement<PartnerVersionRecord>& VersionsByPartnerNewestFirst() {
    static const auto statement = [] {
        SelectStatement<PartnerVersionRecord> s(VisitPartnerVersionRow, PartnerVersionTableName());
        s.Query->SetCondition(MakePartnerIdCondition(db::Equal));
        SetOrderByItems(*s.Query, {{PartnerVersionTableName(), "Id", 1}});
        return s;
    }();
    return statement;
}

}  // namespace

IPartnerPersistency::PartnerIterator PartnerPersistencySql::EnumerateChildPartners(int32_t parentId,
                                                                                   const PartnerFieldSet& fields) {
    static const auto statement = [] {
        SelectStatement<PartnerInfo> s(VisitPartnerView, PartnerVersionTableName());
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(MakeParentOrRootCondition(), MakeActiveUntilCondition(db::Equal, kOpenVersionUntil)),
            MakeRemovalTimeValueCondition(db::Equal, 0)));
        SetOrderByItems(*s.Query, {{PartnerVersionTableName(), "Id", 0}});
        return s;
    }();
    // A parentId of 0 sets the roots flag that the parent-or-root condition is bound with; only
    // open (ActiveUntil at kOpenVersionUntil) and unremoved versions match.
    const bool roots = parentId == 0;
    auto rows = RunSelect(*m_connection, statement, *MakeBoundPairNode(parentId, roots));
    return std::make_unique<PartnerFieldMaskIterator>(std::move(rows), fields);
}

// Bound with no values and returned without a field mask.
IPartnerPersistency::PartnerIterator PartnerPersistencySql::EnumerateAllPartners() {
    static const auto statement = [] {
        SelectStatement<PartnerInfo> s(VisitPartnerView, PartnerVersionTableName());
        s.Query->SetCondition(MakeCurrentVersionCondition());
        SetOrderByItems(*s.Query, {{PartnerVersionTableName(), "Id", 0}});
        return s;
    }();
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

// Current versions under the parent or the roots, as in EnumerateChildPartners, but this condition
// has no RemovalTime term.
IPartnerPersistency::AdvancedPropertiesIterator PartnerPersistencySql::EnumerateAdvancedPartnerProperties(
    int32_t parentId) {
    static const auto statement = [] {
        SelectStatement<AdvancedPartnerPropertiesInfoWithId> s(VisitAdvancedPropertiesRow, PartnerVersionTableName());
        s.Query->SetCondition(MakeAndCondition(MakeCurrentVersionCondition(), MakeParentOrRootCondition()));
        SetOrderByItems(*s.Query, {{PartnerVersionTableName(), "Id", 0}});
        return s;
    }();
    const bool roots = parentId == 0;
    return RunSelect(*m_connection, statement, *MakeBoundPairNode(parentId, roots));
}

// The set is copied into the iterator; lookups happen later, one per Next.
IPartnerPersistency::AdvancedPropertiesIterator PartnerPersistencySql::EnumerateAdvancedPartnerPropertiesByPartnerIds(
    const std::set<int32_t>& partnerIds) {
    return std::make_unique<AdvancedPropertiesByIdsIterator>(*this, partnerIds);
}

// A version matches when ActiveSince <= time < ActiveUntil: at time 500 a version from 400 until
// 600 matches, one ending at 500 does not.
IPartnerPersistency::PartnerIterator PartnerPersistencySql::EnumeratePartnersAtTime(int32_t parentId,
                                                                                    const UnixTime& time) {
    static const auto statement = [] {
        SelectStatement<PartnerVersionRecord> s(VisitPartnerVersionRow, PartnerVersionTableName());
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(
                MakeAndCondition(MakeParentOrRootCondition(),
                                 MakeVersionColumnCondition("ActiveSince", db::FieldType::Time, db::LessOrEqual, 103)),
                MakeVersionColumnCondition("ActiveUntil", db::FieldType::Time, db::Greater, 103)),
            MakeRemovalTimeValueCondition(db::Equal, 0)));
        SetOrderByItems(*s.Query, {{PartnerVersionTableName(), "Id", 0}});
        return s;
    }();
    const bool roots = parentId == 0;
    BoundValuesBinder<int32_t, bool, UnixTime> binder(parentId, roots, time);
    auto rows = RunSelect(*m_connection, statement, binder);
    std::map<int32_t, PartnerInfo> partners;
    PartnerVersionRecord row;
    while (rows->Next(row)) partners[row.Partner.Id.Value()] = row.Partner;
    return std::make_unique<PartnersAtTimeIterator>(std::move(partners));
}

// Every version row of every partner, with no condition, paired with its activation time and then
// masked.
IPartnerPersistency::PartnerVersionIterator PartnerPersistencySql::EnumerateAllPartnerVersions(
    const PartnerFieldSet& fields) {
    static const auto statement = [] {
        SelectStatement<PartnerVersionRecord> s(VisitPartnerVersionRow, PartnerVersionTableName());
        SetOrderByItems(*s.Query, {{PartnerVersionTableName(), "Id", 0}});
        return s;
    }();
    auto rows = RunSelect(*m_connection, statement, *MakeNoValueNode());
    return std::make_unique<PartnerFieldMaskingEnumerator>(std::make_unique<PartnerVersionRowIterator>(std::move(rows)),
                                                           fields);
}

// Shares the statement built once in VersionsByPartnerNewestFirst.
IPartnerPersistency::PartnerVersionIterator PartnerPersistencySql::EnumeratePartnerVersions(
    int32_t partnerId, const PartnerFieldSet& fields) {
    auto rows = RunSelect(*m_connection, VersionsByPartnerNewestFirst(), *MakeIntValueNode(partnerId));
    return std::make_unique<PartnerFieldMaskingEnumerator>(std::make_unique<PartnerVersionRowIterator>(std::move(rows)),
                                                           fields);
}

// Lazy: nothing is read until the first Next.
IPartnerPersistency::PartnerIterator PartnerPersistencySql::EnumerateAncestorPartners(int32_t partnerId) {
    return std::make_unique<AncestorPartnerIterator>(*this, partnerId);
}

std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> PartnerPersistencySql::EnumerateRemovedPartners(
    int32_t parentId, const UnixTime& start, const UnixTime& end) {
    static const auto statement = [] {
        SelectStatement<PartnerVersionRecord> s(VisitPartnerVersionRow, PartnerVersionTableName());
        // Only the end bound is in SQL; the start bound is applied in the iterator, after the
        // earlier rows have filled the cache.
        s.Query->SetCondition(MakeVersionColumnCondition("ActiveSince", db::FieldType::Time, db::LessOrEqual, 101));
        SetOrderByItems(*s.Query, {{PartnerVersionTableName(), "Id", 0}});
        return s;
    }();
    auto rows = RunSelect(*m_connection, statement, *MakeTimeValueNode(end));
    return std::make_unique<RemovedPartnerIterator>(parentId, start, std::move(rows));
}
