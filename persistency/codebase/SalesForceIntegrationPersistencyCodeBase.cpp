/*
 * Stores one SalesForce integration record per partner in the "sales_force_integration" table,
 * with the details kept as a JSON object in a memo. The SalesForceMemoMembers table pairs each
 * JSON key with a writer and a reader for one SalesForceInfo member. WriteSalesForceMemo and
 * ReadSalesForceMemo walk that table in both directions. The persistency class finds records by
 * PartnerId through PtnId_tag, and its Modify relies on the preceding find leaving the table on
 * the record it found.
 */
#include "persistency/codebase/SalesForceIntegrationPersistencyCodeBase.h"

#include <json/value.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/NumberTexts.h"
#include "core/util/SmallTextParsers.h"
#include "core/util/TextUtilities.h"
#include "model/PartnerEnumerations.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/JsonText.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

const FieldInfo kSalesForceFields[] = {
    {"Id", FieldInfo::Int32},
    {"PartnerId", FieldInfo::Int32},
    {"Value", FieldInfo::Memo},
};

const TableStructure& SalesForceStructure() {
    // The only tag is on PartnerId, so every lookup and enumeration in this class goes by partner
    // rather than by Id.
    static const StaticTableStructure structure(kSalesForceFields, std::size(kSalesForceFields),
                                                [](TableStructure& s) {
                                                    AddSingleFieldIndex(s, "PtnId_tag", "PartnerId", 2);
                                                });
    return structure;
}

// How one member travels in the memo: its key, its text and back.
struct SalesForceMemoMember {
    const char* key;
    // The writer returns an absent value when the member is absent, and WriteSalesForceMemo then
    // leaves the key out. The reader receives the value's text and sets the member from it.
    std::function<OptionalValue<std::string>(const SalesForceInfo&)> write;
    std::function<void(SalesForceInfo&, const std::string&)> read;
};

template <typename T>
OptionalValue<std::string> SalesForceText(const OptionalValue<T>& member,
                                          const std::function<std::string(const T&)>& text) {
    // An absent member stays absent, and a present one is turned into text by the given converter.
    return member.IsPresent() ? OptionalValue<std::string>(text(member.Value())) : OptionalValue<std::string>();
}

SalesForceMemoMember SalesForceNumber(const char* key, OptionalValue<int32_t> SalesForceInfo::*member) {
    return {key,
            [member](const SalesForceInfo& info) {
                return SalesForceText<int32_t>(info.*member, [](const int32_t& v) { return ToString(v); });
            },
            [member](SalesForceInfo& info, const std::string& text) { info.*member = StringToInt(text); }};
}

SalesForceMemoMember SalesForceTime(const char* key, OptionalValue<UnixTime> SalesForceInfo::*member) {
    return {key,
            [member](const SalesForceInfo& info) {
                return SalesForceText<UnixTime>(info.*member, [](const UnixTime& t) { return UnixTimeToSecondsText(t); });
            },
            [member](SalesForceInfo& info, const std::string& text) { info.*member = UnixTimeFromSecondsText(text); }};
}

const std::vector<SalesForceMemoMember>& SalesForceMemoMembers() {
    using I = SalesForceInfo;
    static const std::vector<SalesForceMemoMember> members = {
        SalesForceTime("SFUpd", &I::UpdateTimestamp),
        {"SFStat",
         [](const I& info) {
             return SalesForceText<int32_t>(info.BackupStatus, [](const int32_t& v) {
                 // The status is stored as the PartnerState name, not as a number, and it is read
                 // back through PartnerStateFromString.
                 return PartnerStateToString(static_cast<PartnerState::Enum>(v));
             });
         },
         [](I& info, const std::string& text) { info.BackupStatus = static_cast<int32_t>(PartnerStateFromString(text)); }},
        SalesForceNumber("SFGBQnt", &I::BackupGBQuantity),
        SalesForceNumber("SFGBQntSl", &I::BackupGBQuantitySelected),
        SalesForceNumber("SFQnt", &I::BackupServerQuantity),
        SalesForceNumber("SFQntMaxHst", &I::BackupServerQuantityMaxHistoric),
        SalesForceNumber("SFWrkQnt", &I::BackupWorkstationQuantity),
        SalesForceNumber("SFWrkQntMaxHst", &I::BackupWorkstationQuantityMaxHistoric),
        SalesForceTime("SFStrDate", &I::BackupStartDate),
        SalesForceTime("SFEndDate", &I::BackupEndDate),
        SalesForceTime("SFSubScrStrDate", &I::BackupSubscriptionStartDate),
        SalesForceTime("SFSubScrEndDate", &I::BackupSubscriptionEndDate),
        {"SFTier",
         [](const I& info) {
             return SalesForceText<int32_t>(info.Tier, [](const int32_t& v) {
                 // The tier is stored as the PartnerLevel name and read back through
                 // PartnerLevelFromString.
                 return PartnerLevelToString(static_cast<PartnerLevel::Enum>(v));
             });
         },
         [](I& info, const std::string& text) { info.Tier = static_cast<int32_t>(PartnerLevelFromString(text)); }},
        {"SFIsRemoved",
         [](const I& info) {
             return SalesForceText<bool>(info.PartnerIsRemoved, [](const bool& v) { return BoolToString(v); });
         },
         [](I& info, const std::string& text) { info.PartnerIsRemoved = IsTrueString(text); }},
    };
    return members;
}

// Numbers and booleans written by other tools count by their JSON text.
std::string SalesForceValueText(const Json::Value& value) {
    // String values are passed through unchanged. Any other value becomes its compact JSON text,
    // so a number 12 or a boolean reaches the same reader as its string form.
    if (value.isString()) {
        return value.asString();
    }
    std::string text = CompactJsonText(value);
    // The trailing newline is removed so that the reader sees only the value.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

void ReadSalesForceRecord(ICodeBaseTable& table, SalesForceInfo& info) {
    // PartnerId is taken from its own column, and the memo cannot override it. It is also passed
    // on so that a corrupt memo can be reported by partner.
    const int32_t partnerId = table.GetInt32(1);
    info.PartnerId = partnerId;
    ReadSalesForceMemo(table.GetMemoValue(2), partnerId, info);
}

}  // namespace

std::string WriteSalesForceMemo(const SalesForceInfo& info) {
    Json::Value memo(Json::objectValue);
    for (const SalesForceMemoMember& member : SalesForceMemoMembers()) {
        const OptionalValue<std::string> text = member.write(info);
        if (text.IsPresent()) {
            memo[member.key] = text.Value();
        }
    }
    // When no member is present the memo is stored as an empty string rather than "{}", and
    // ReadSalesForceMemo returns early for it.
    return memo.empty() ? std::string() : CompactJsonText(memo);
}

void ReadSalesForceMemo(const std::string& text, int32_t partnerId, SalesForceInfo& info) {
    // An empty memo leaves every member of info as it was.
    if (text.empty()) {
        return;
    }
    Json::Value memo;
    // Text that does not parse, or that parses to something other than an object, is logged as a
    // warning and thrown as Exception with code 101.
    if (!ParseJsonText(text, memo) || !memo.isObject()) {
        MessageStream message;
        message << "SalesForce integration memo is corrupted for partner #" << partnerId << " (table "
                << "sales_force_integration)";
        LogRecordStart(LogLevel::Warning) << message.GetText();
        throw Exception(message.GetText(), 101);
    }
    for (const SalesForceMemoMember& member : SalesForceMemoMembers()) {
        const Json::Value* value = memo.find(member.key, member.key + std::strlen(member.key));
        // Missing keys and JSON nulls are skipped, so the member keeps the value it already had.
        if (value == nullptr || value->isNull()) {
            continue;
        }
        member.read(info, SalesForceValueText(*value));
    }
}

SalesForceIntegrationPersistencyCodeBase::SalesForceIntegrationPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "sales_force_integration")) {}

SalesForceIntegrationPersistencyCodeBase::~SalesForceIntegrationPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void SalesForceIntegrationPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(SalesForceStructure(), CodeBaseOpenMode::ReadWrite);
}

void SalesForceIntegrationPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
    });
}

bool SalesForceIntegrationPersistencyCodeBase::FindSalesForceIntegration(int32_t partnerId, SalesForceInfo& info) {
    return RunPersistencyOperation([&] {
        // The record is read into a local first, so info is assigned only after a complete read.
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        if (!SeekInteger(*m_table, "PtnId_tag", partnerId)) {
            return false;
        }
        SalesForceInfo found;
        ReadSalesForceRecord(*m_table, found);
        info = found;
        return true;
    });
}

int32_t SalesForceIntegrationPersistencyCodeBase::AddSalesForceIntegration(const SalesForceInfo& info) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        const int32_t partnerId = info.PartnerId.Value();
        SalesForceInfo scratch;
        // Finding an existing record for this partner refuses the add with the same
        // unique-violation exception a duplicate key would produce.
        if (FindSalesForceIntegration(partnerId, scratch)) {
            throw DatabaseUniqueConstraintViolationException(
                (MessageStream() << "Partner #" << partnerId << " already integrated in SalesForce.").GetText());
        }
        // The memo is built before anything is appended, so a failure while building it adds no
        // record.
        const std::string memo = WriteSalesForceMemo(info);
        EnsureOpen();
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->Append(TableEditOptions{id, true});
        m_table->SetInt32(0, id);
        m_table->SetInt32(1, partnerId);
        m_table->SetMemoValue(2, memo);
        append->Commit();
        return id;
    });
}

void SalesForceIntegrationPersistencyCodeBase::ModifySalesForceIntegration(const SalesForceInfo& info) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        const int32_t partnerId = info.PartnerId.Value();
        SalesForceInfo scratch;
        // Beyond checking existence, this find leaves the table standing on the partner's record,
        // and the Modify below edits that record. The find must therefore stay directly before the
        // edit.
        if (!FindSalesForceIntegration(partnerId, scratch)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Partner #" << partnerId << " not found in SalesForce.");
        }
        const std::string memo = WriteSalesForceMemo(info);
        auto modify = m_table->Modify(TableEditOptions{0, true});
        m_table->SetInt32(1, partnerId);
        m_table->SetMemoValue(2, memo);
        modify->Commit();
    });
}

std::unique_ptr<IForwardIterator<SalesForceInfo>> SalesForceIntegrationPersistencyCodeBase::EnumerateSalesForceIntegrations() {
    return RunPersistencyOperation([&] {
        // The walk starts at the beginning of PtnId_tag with no predicate, so it yields every
        // integration in PartnerId order.
        EnsureOpen();
        return MakeCursorEnumerator<SalesForceInfo>(m_table, "PtnId_tag", "", kForwardExactCursor, ReadSalesForceRecord);
    });
}
