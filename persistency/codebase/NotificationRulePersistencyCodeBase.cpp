/*
 * Stores notification rules and the per-partner inactive entries in two CodeBase tables created in
 * one shared environment. Every interface method does its work inside RunPersistencyOperation.
 * Open converts older files through the histories, while the Ensure helpers open a table
 * read-write with the current structure only. An inactive entry for a (rule, partner) pair
 * switches the rule off for that partner: enabling deletes the entry and disabling adds one. Field
 * positions in the read and write helpers follow the field arrays in NotificationRuleTables.cpp.
 */
#include "persistency/codebase/NotificationRulePersistencyCodeBase.h"

#include <vector>

#include "codebase/CodeBaseTableCursor.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/NotificationRuleTables.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Enabled is left as the caller's record has it: storage has no such field.
void ReadNotificationRuleRecord(ICodeBaseTable& table, NotificationRule& rule) {
    rule.Id = table.GetInt32(0);
    rule.Name = table.GetText(1);
    rule.Entity = static_cast<NotificationRuleEntity::Enum>(table.GetInt32(2));
    rule.Expression = table.GetMemoValue(3);
    rule.Predicate = static_cast<NotificationRulePredicate::Enum>(table.GetInt32(4));
    rule.Schedule = table.GetText(5);
    rule.TransportType = static_cast<NotificationTransportType::Enum>(table.GetInt32(6));
    rule.PartnerId = table.GetInt32(7);
    rule.TemplateId = table.GetInt32(8);
    rule.Recipients = table.GetMemoValue(9);
    rule.Revision = table.GetInt32(10);
    // Only the low three bits become flags: a stored 13 (binary 1101) is read as 5.
    rule.Flags = RuleFlagSet::FromRaw(static_cast<uint32_t>(table.GetInt32(11)) & 7u);
    rule.StatType = static_cast<StatisticsType::Enum>(table.GetInt32(12));
}

// Writes every field except Id at position 0, which callers handle: Add sets it first, and Modify
// keeps the record's own. An absent Revision or Flags is stored as 0.
void WriteNotificationRuleRecord(ICodeBaseTable& table, const NotificationRule& rule) {
    table.SetInt32(2, rule.Entity);
    table.SetText(1, rule.Name.Get());
    table.SetMemoValue(3, rule.Expression.Get());
    table.SetInt32(4, rule.Predicate);
    table.SetText(5, rule.Schedule.Get());
    table.SetInt32(6, rule.TransportType);
    table.SetInt32(7, rule.PartnerId);
    table.SetInt32(8, rule.TemplateId);
    table.SetMemoValue(9, rule.Recipients.Get());
    table.SetInt32(10, rule.Revision.IsPresent() ? rule.Revision.Value() : 0);
    table.SetInt32(11, rule.Flags.IsPresent() ? static_cast<int32_t>(rule.Flags.Value().ToRaw()) : 0);
    table.SetInt32(12, rule.StatType);
}

void ReadInactiveRuleRecord(ICodeBaseTable& table, InactiveRule& entry) {
    entry.Id = table.GetInt32(0);
    entry.RuleId = table.GetInt32(1);
    entry.PartnerId = table.GetInt32(2);
}

}  // namespace

// m_environment is declared before both tables, so it is built first and the table initialisers
// can dereference it.
NotificationRulePersistencyCodeBase::NotificationRulePersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_rules(factory.CreateTable(*m_environment, "notification_rule")),
      m_inactive(factory.CreateTable(*m_environment, "notification_inactive_rule")) {}

// Both tables are released before the environment they were created in is destroyed.
NotificationRulePersistencyCodeBase::~NotificationRulePersistencyCodeBase() {
    m_inactive.reset();
    m_rules.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

// Only this method passes the histories, so only Open converts older files.
void NotificationRulePersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        m_rules->OpenTable(NotificationRuleStructure(), NotificationRuleHistory());
        m_inactive->OpenTable(InactiveRuleStructure(), InactiveRuleHistory());
    });
}

void NotificationRulePersistencyCodeBase::EnsureRulesOpen() {
    m_rules->OpenTable(NotificationRuleStructure(), CodeBaseOpenMode::ReadWrite);
}

void NotificationRulePersistencyCodeBase::EnsureInactiveOpen() {
    m_inactive->OpenTable(InactiveRuleStructure(), CodeBaseOpenMode::ReadWrite);
}

// On success m_rules rests on the record with this Id, ready for a modify or delete; otherwise it
// throws DatabaseLogicalException.
void NotificationRulePersistencyCodeBase::SeekRuleOrFail(int32_t id) {
    if (!SeekInteger(*m_rules, "Id_tag", id)) {
        throw DatabaseLogicalException(
            (MessageStream() << "Notification rule #" << id << " not found in the database.").GetText());
    }
}

// The key joins both values at width 10 each, matching the two items of RlPtn_tag. On success
// m_inactive rests on that entry, so callers can read it or take its Id.
bool NotificationRulePersistencyCodeBase::SeekInactivePair(int32_t ruleId, int32_t partnerId) {
    m_inactive->SelectTag("RlPtn_tag");
    SearchKey key = MakeSearchKey(*m_inactive);
    AppendIntegerToSearchKey(key, ruleId, 10);
    AppendIntegerToSearchKey(key, partnerId, 10);
    return m_inactive->SeekExact(key);
}

int32_t NotificationRulePersistencyCodeBase::AddNotificationRule(const NotificationRule& rule) {
    return RunPersistencyOperation([&] {
        EnsureRulesOpen();
        // GetNextId on field 0 gives the new Id, which serves both as the record reference and as
        // the stored value.
        const int32_t id = m_rules->GetNextId(0);
        auto append = m_rules->BeginAppend(TableRecordRef{id, true});
        m_rules->SetInt32(0, id);
        WriteNotificationRuleRecord(*m_rules, rule);
        append->Commit();
        return id;
    });
}

void NotificationRulePersistencyCodeBase::ModifyNotificationRule(const NotificationRule& rule) {
    RunPersistencyOperation([&] {
        EnsureRulesOpen();
        // Throws if the rule is missing, so a modify never creates a record.
        SeekRuleOrFail(rule.Id);
        auto modify = m_rules->BeginModify(TableRecordRef{rule.Id, true});
        WriteNotificationRuleRecord(*m_rules, rule);
        modify->Commit();
    });
}

void NotificationRulePersistencyCodeBase::RemoveNotificationRule(int32_t ruleId) {
    RunPersistencyOperation([&] {
        EnsureRulesOpen();
        SeekRuleOrFail(ruleId);
        EnsureInactiveOpen();
        std::vector<int32_t> entries;
        // The exact cursor starts at the first entry with this RuleId. The loop ends at the first
        // entry with another RuleId, so only this rule's entries are collected.
        CodeBaseTableCursor cursor(m_inactive, "RuleId_tag",
                                   GetSearchKeyText(MakeIntegerSearchKey(*m_inactive, ruleId)), kForwardExactCursor);
        while (cursor.Next() && m_inactive->GetInt32(1) == ruleId) {
            entries.push_back(m_inactive->GetInt32(0));
        }
        // The Ids are gathered before any delete because each delete seeks on Id_tag, which moves
        // the same table the cursor walks. An Id that is no longer found is skipped.
        for (int32_t entry : entries) {
            if (SeekInteger(*m_inactive, "Id_tag", entry)) {
                auto erase = m_inactive->BeginDelete(TableRecordRef{entry, true});
                erase->Commit();
            }
        }
        // The rule is sought again so the delete acts on its record; this throws if the rule has
        // gone meanwhile.
        SeekRuleOrFail(ruleId);
        auto erase = m_rules->BeginDelete(TableRecordRef{ruleId, true});
        erase->Commit();
    });
}

NotificationRule NotificationRulePersistencyCodeBase::GetNotificationRule(int32_t ruleId) {
    return RunPersistencyOperation([&] {
        EnsureRulesOpen();
        if (!SeekInteger(*m_rules, "Id_tag", ruleId)) {
            throw DatabaseLogicalException(
                (MessageStream() << "Notification rule #" << ruleId << " not found in the database").GetText());
        }
        NotificationRule rule;
        ReadNotificationRuleRecord(*m_rules, rule);
        return rule;
    });
}

void NotificationRulePersistencyCodeBase::EnableNotificationRule(int32_t ruleId, int32_t partnerId, bool enable) {
    RunPersistencyOperation([&] {
        EnsureInactiveOpen();
        // Only two of the four cases write. Enabling a pair that has an entry deletes it, and
        // disabling a pair without one appends one. The other two cases leave the table as it is,
        // so repeating a call changes nothing.
        const bool found = SeekInactivePair(ruleId, partnerId);
        if (found && enable) {
            auto erase = m_inactive->BeginDelete(TableRecordRef{m_inactive->GetInt32(0), true});
            erase->Commit();
        } else if (!found && !enable) {
            const int32_t id = m_inactive->GetNextId(0);
            auto append = m_inactive->BeginAppend(TableRecordRef{id, true});
            m_inactive->SetInt32(0, id);
            m_inactive->SetInt32(1, ruleId);
            m_inactive->SetInt32(2, partnerId);
            append->Commit();
        }
    });
}

std::unique_ptr<IForwardIterator<NotificationRule>> NotificationRulePersistencyCodeBase::EnumerateNotificationRules(
    int32_t partnerId) {
    return RunPersistencyOperation([&] {
        EnsureRulesOpen();
        // The cursor starts at the partner's first rule in PtnId_tag. The verdict stops the
        // enumeration at the first rule with another PartnerId.
        return MakeCursorEnumerator<NotificationRule>(
            m_rules, "PtnId_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_rules, partnerId)), kForwardExactCursor,
            ReadNotificationRuleRecord, [partnerId](ICodeBaseTable&, const NotificationRule& rule) {
                return rule.PartnerId == partnerId ? CursorVerdict::Yield : CursorVerdict::Stop;
            });
    });
}

std::unique_ptr<IForwardIterator<NotificationRule>>
NotificationRulePersistencyCodeBase::EnumerateAllNotificationRules() {
    return RunPersistencyOperation([&] {
        EnsureRulesOpen();
        // An empty key starts at the first record in Id order, and with no verdict every record is
        // yielded.
        return MakeCursorEnumerator<NotificationRule>(m_rules, "Id_tag", "", kForwardExactCursor,
                                                      ReadNotificationRuleRecord);
    });
}

bool NotificationRulePersistencyCodeBase::IsNotificationRuleInactive(int32_t ruleId, int32_t partnerId) {
    return RunPersistencyOperation([&] {
        EnsureInactiveOpen();
        return SeekInactivePair(ruleId, partnerId);
    });
}

std::unique_ptr<IForwardIterator<InactiveRule>>
NotificationRulePersistencyCodeBase::EnumerateAllInactiveNotificationRules() {
    return RunPersistencyOperation([&] {
        EnsureInactiveOpen();
        return MakeCursorEnumerator<InactiveRule>(m_inactive, "Id_tag", "", kForwardExactCursor,
                                                  ReadInactiveRuleRecord);
    });
}

// If the pair has no entry, the default-built entry is returned unread.
InactiveRule NotificationRulePersistencyCodeBase::GetInactiveNotificationRule(int32_t ruleId, int32_t partnerId) {
    return RunPersistencyOperation([&] {
        InactiveRule entry;
        EnsureInactiveOpen();
        if (SeekInactivePair(ruleId, partnerId)) {
            ReadInactiveRuleRecord(*m_inactive, entry);
        }
        return entry;
    });
}

// Unlike the pair lookup, a missing Id throws here.
InactiveRule NotificationRulePersistencyCodeBase::GetInactiveNotificationRuleById(int32_t id) {
    return RunPersistencyOperation([&] {
        EnsureInactiveOpen();
        if (!SeekInteger(*m_inactive, "Id_tag", id)) {
            throw DatabaseLogicalException(
                (MessageStream() << "Inactive rule #" << id << " not found in the database.").GetText());
        }
        InactiveRule entry;
        ReadInactiveRuleRecord(*m_inactive, entry);
        return entry;
    });
}
