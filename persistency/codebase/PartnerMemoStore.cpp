/*
 * Keeps the partner members that have no field of their own as one compact JSON object per memo
 * record, and keeps the registry that maps property names to the keys used inside that object.
 * BuildMemoText turns a partner into the JSON text; WriteMemo appends it under a new id and
 * RewriteMemo replaces an existing record's text. ReadMemoText and ReadMemo go the other way. Both
 * building and reading resolve properties through m_byName and m_byKey, so LoadRegistry has to
 * fill those maps first. RegisterProperty adds a row to the property table and to both maps, and
 * MergeMemoMembers touches no table.
 */
#include "persistency/codebase/PartnerMemoStore.h"

#include <json/value.h>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/JsonText.h"
#include "persistency/codebase/OptionalFieldWriters.h"
#include "persistency/codebase/PartnerTables.h"
#include "persistency/codebase/PersistencyFrame.h"
#include "persistency/schema/PersistencyExceptions.h"

namespace {

// The memo's text members in key order of the stored form.
struct PartnerMemoText {
    // The JSON key, then an accessor that gives write access to the member and one that gives read
    // access to it; both are plain function pointers made from captureless lambdas.
    const char* key;
    OptionalValue<std::string>& (*member)(PartnerInfo&);
    const OptionalValue<std::string>& (*value)(const PartnerInfo&);
};

// Builds both accessors from the same member path, so the read accessor and the write accessor
// cannot name different members.
#define QUINDLE_PARTNER_MEMO_TEXT(key, path)                                                   \
    PartnerMemoText {                                                                          \
        key, [](PartnerInfo& p) -> OptionalValue<std::string>& { return p.path; },             \
            [](const PartnerInfo& p) -> const OptionalValue<std::string>& { return p.path; } \
    }

// This one table drives BuildMemoText, ReadMemo, MergeMemoMembers and IsPartnerMemoKey, so an
// entry added here is stored, read, merged and reserved against property keys in one step.
const PartnerMemoText kPartnerMemoTexts[] = {
    QUINDLE_PARTNER_MEMO_TEXT("maxPV", UpdatePackagesMaxAllowedVersion),
    QUINDLE_PARTNER_MEMO_TEXT("extCode", ExternalCode),
    QUINDLE_PARTNER_MEMO_TEXT("state", Company.PostAddress.State),
    QUINDLE_PARTNER_MEMO_TEXT("distr", Company.PostAddress.District),
    QUINDLE_PARTNER_MEMO_TEXT("city", Company.PostAddress.City),
    QUINDLE_PARTNER_MEMO_TEXT("zip", Company.PostAddress.ZipCode),
    QUINDLE_PARTNER_MEMO_TEXT("addr", Company.PostAddress.Address),
    QUINDLE_PARTNER_MEMO_TEXT("phone", Company.PhoneNumber),
    QUINDLE_PARTNER_MEMO_TEXT("fax", Company.FaxNumber),
    QUINDLE_PARTNER_MEMO_TEXT("web", Company.WebsiteAddress),
    QUINDLE_PARTNER_MEMO_TEXT("legCN", Company.LegalCompanyName),
    QUINDLE_PARTNER_MEMO_TEXT("cocN", Company.ChamberOfCommerceNumber),
    QUINDLE_PARTNER_MEMO_TEXT("vat", Company.VatNumber),
    QUINDLE_PARTNER_MEMO_TEXT("bankAcc", Company.BankAccountNumber),
    QUINDLE_PARTNER_MEMO_TEXT("mail", MailFrom),
    QUINDLE_PARTNER_MEMO_TEXT("srchTerm", ExternalPartnerProperties.SearchTerm),
    QUINDLE_PARTNER_MEMO_TEXT("takeoverGuid", TakeoverGuid),
};

#undef QUINDLE_PARTNER_MEMO_TEXT

// Keys of the three memo members that are not plain texts; IsPartnerMemoKey reserves them as well.
const char kPartnerMemoFeatures[] = "featrest";
const char kPartnerMemoOrigin[] = "registrationOrigin";
const char kPartnerMemoProperties[] = "partnerProperties";

// True for every key the memo itself uses. RegisterProperty relies on it so that a property key
// cannot collide with a member key in the same JSON object.
bool IsPartnerMemoKey(const std::string& key) {
    for (const PartnerMemoText& text : kPartnerMemoTexts) {
        if (key == text.key) {
            return true;
        }
    }
    return key == kPartnerMemoFeatures || key == kPartnerMemoOrigin || key == kPartnerMemoProperties;
}

[[noreturn]] void ThrowPartnerPropertyNotFound(const std::string& text) {
    ThrowEntityNotFoundInCodeBase(MessageStream() << "Partner property '" << text << "' not found.");
}

[[noreturn]] void ThrowPartnerPropertyExists(const std::string& text) {
    throw DatabaseLogicalException("Partner property '" + text + "' already exists.");
}

// An absent or null key gives "". A value that is not a string throws std::runtime_error, which
// ReadMemo reports as a corrupted memo. find takes the key as a pointer range, so its length is
// counted first.
std::string PartnerMemoString(const Json::Value& json, const char* key) {
    const Json::Value* value = json.find(key, key + std::char_traits<char>::length(key));
    if (value == nullptr || value->isNull()) {
        return {};
    }
    if (!value->isString()) {
        throw std::runtime_error(std::string("memo key \"") + key + "\" is not a text");
    }
    return value->asString();
}

}  // namespace

PartnerMemoStore::PartnerMemoStore(std::shared_ptr<CodeBaseTable> memoTable, std::shared_ptr<CodeBaseTable> propertyTable)
    : m_memoTable(std::move(memoTable)), m_propertyTable(std::move(propertyTable)) {}

// Text members that are absent or empty are left out. Property names become registered keys
// through m_byName, and an unknown name throws. The pairs are collected in a std::map, so they
// come out sorted by key. Example: a property named "Color" registered under key "c", with value
// "red", gives "partnerProperties":[["c","red"]].
std::string PartnerMemoStore::BuildMemoText(const PartnerInfo& partner) const {
    Json::Value memo(Json::objectValue);
    for (const PartnerMemoText& text : kPartnerMemoTexts) {
        const OptionalValue<std::string>& member = text.value(partner);
        if (member.IsPresent() && !member.Value().empty()) {
            memo[text.key] = member.Value();
        }
    }
    const OptionalValue<PropertyMap>& properties = partner.ExternalPartnerProperties.Properties;
    std::map<std::string, std::string> byKey;
    if (properties.IsPresent()) {
        for (const auto& [name, value] : properties.Value()) {
            const auto found = m_byName.find(name);
            if (found == m_byName.end()) {
                ThrowPartnerPropertyNotFound(name);
            }
            byKey[found->second.Key.Value()] = value;
        }
    }
    if (!byKey.empty()) {
        // The properties member is created only when there is at least one pair, so no empty array
        // is ever stored.
        Json::Value& pairs = memo[kPartnerMemoProperties];
        for (const auto& [key, value] : byKey) {
            Json::Value pair(Json::arrayValue);
            pair.append(key);
            pair.append(value);
            pairs.append(pair);
        }
    }
    // An empty feature map is not stored; an origin is stored whenever it is present.
    if (partner.FeaturesRestrictions.IsPresent() && !partner.FeaturesRestrictions.Value().empty()) {
        memo[kPartnerMemoFeatures] = FeatureMapToText(partner.FeaturesRestrictions.Value());
    }
    if (partner.RegistrationOrigin.IsPresent()) {
        memo[kPartnerMemoOrigin] = PartnerOriginToString(partner.RegistrationOrigin.Value());
    }
    // An object with no members becomes "", which WriteMemo takes as nothing to write.
    return memo.empty() ? std::string() : CompactJsonText(memo);
}

// Returns 0 for an empty memo, so the version keeps memo id 0, which ReadMemoText reads back as
// "". The new id is taken from field 0 of the memo table.
int32_t PartnerMemoStore::WriteMemo(const PartnerInfo& partner, bool allowFlush, bool flush) {
    const std::string text = BuildMemoText(partner);
    if (text.empty()) {
        return 0;
    }
    m_memoTable->OpenTable(PartnerMemoTableStructure(), CodeBaseOpenMode::ReadWrite);
    const int32_t id = m_memoTable->GetNextId(0);
    // Without allowFlush the edit options carry id 0 and no flush, whatever flush says.
    auto append = m_memoTable->Append(allowFlush ? TableEditOptions{id, flush} : TableEditOptions{0, false});
    m_memoTable->SetInt32(0, id);
    m_memoTable->SetMemoValue(1, text);
    append->Commit();
    return id;
}

// If no record has this id, nothing is written. An empty text replaces the old one as is; unlike
// WriteMemo, there is no early return.
void PartnerMemoStore::RewriteMemo(int32_t memoId, const PartnerInfo& partner, bool flush) {
    m_memoTable->OpenTable(PartnerMemoTableStructure(), CodeBaseOpenMode::ReadWrite);
    if (!SeekInteger(*m_memoTable, "Id_tag", memoId)) {
        return;
    }
    auto modify = m_memoTable->Modify(TableEditOptions{memoId, flush});
    m_memoTable->SetMemoValue(1, BuildMemoText(partner));
    modify->Commit();
}

// Memo id 0 and a record that cannot be found both give "", without a read.
std::string PartnerMemoStore::ReadMemoText(int32_t memoId) {
    if (memoId == 0) {
        return {};
    }
    m_memoTable->OpenTable(PartnerMemoTableStructure(), CodeBaseOpenMode::ReadWrite);
    if (!SeekInteger(*m_memoTable, "Id_tag", memoId)) {
        return {};
    }
    return m_memoTable->GetMemoValue(1);
}

// Assigns every memo-held member: a text key missing from the memo sets its member from "".
// Properties, features and origin are first reset to absent, so values already on the partner do
// not survive. An empty text leaves an empty object, which clears them all.
void PartnerMemoStore::ReadMemo(int32_t memoId, PartnerInfo& partner) {
    const std::string text = ReadMemoText(memoId);
    Json::Value memo(Json::objectValue);
    // Logs a warning and then throws Exception 101, so a call to it never returns.
    const auto corrupted = [&](const std::string& detail) {
        MessageStream message;
        message << "Memo is corrupted for partner #" << partner.Id.Value() << " (record #" << memoId << " of table "
                << kPartnerMemoTableName << ")";
        LogRecordStart(LogLevel::Warning) << message.GetText() << ": " << detail;
        throw Exception(message.GetText(), 101);
    };
    // Empty text skips parsing and leaves the empty object in place.
    if (!text.empty() && (!ParseJsonText(text, memo) || !memo.isObject())) {
        corrupted("not a JSON object");
    }
    try {
        for (const PartnerMemoText& member : kPartnerMemoTexts) {
            member.member(partner) = PartnerMemoString(memo, member.key);
        }
    } catch (const std::runtime_error& e) {
        corrupted(e.what());
    }
    PropertyMap properties;
    if (memo.isMember(kPartnerMemoProperties)) {
        for (const Json::Value& pair : memo[kPartnerMemoProperties]) {
            if (!pair.isArray() || pair.size() != 2 || !pair[0].isString() || !pair[1].isString()) {
                corrupted("a property is not a pair of texts");
            }
            // A key missing from the registry throws a not-found error, not a corruption error.
            // This is why LoadRegistry must run before reading.
            const auto found = m_byKey.find(pair[0].asString());
            if (found == m_byKey.end()) {
                ThrowPartnerPropertyNotFound(pair[0].asString());
            }
            properties[found->second.Name.Value()] = pair[1].asString();
        }
    }
    partner.ExternalPartnerProperties.Properties = OptionalValue<PropertyMap>();
    if (!properties.empty()) {
        partner.ExternalPartnerProperties.Properties = properties;
    }
    partner.FeaturesRestrictions = OptionalValue<FeatureMap>();
    if (memo.isMember(kPartnerMemoFeatures)) {
        FeatureMap features;
        FeatureMapFromText(PartnerMemoString(memo, kPartnerMemoFeatures), features);
        partner.FeaturesRestrictions = features;
    }
    partner.RegistrationOrigin = OptionalValue<PartnerRegistrationOrigin::Enum>();
    if (memo.isMember(kPartnerMemoOrigin)) {
        partner.RegistrationOrigin = PartnerOriginFromString(PartnerMemoString(memo, kPartnerMemoOrigin));
    }
}

// A member that is absent in the modification means "leave as is", and a present one replaces the
// stored one. Properties are merged by name instead of replaced: stored {a:1,b:2} with
// modification {b:3} gives {a:1,b:3}. A merge therefore never removes a property.
bool PartnerMemoStore::MergeMemoMembers(const PartnerInfo& modification, PartnerInfo& stored) {
    bool changed = false;
    for (const PartnerMemoText& text : kPartnerMemoTexts) {
        const OptionalValue<std::string>& from = text.value(modification);
        OptionalValue<std::string>& to = text.member(stored);
        if (from.IsPresent() && !(to == from)) {
            to = from;
            changed = true;
        }
    }
    if (modification.FeaturesRestrictions.IsPresent() && !(stored.FeaturesRestrictions == modification.FeaturesRestrictions)) {
        stored.FeaturesRestrictions = modification.FeaturesRestrictions;
        changed = true;
    }
    if (modification.RegistrationOrigin.IsPresent() && !(stored.RegistrationOrigin == modification.RegistrationOrigin)) {
        stored.RegistrationOrigin = modification.RegistrationOrigin;
        changed = true;
    }
    const OptionalValue<PropertyMap>& properties = modification.ExternalPartnerProperties.Properties;
    if (properties.IsPresent() && !(stored.ExternalPartnerProperties.Properties == properties)) {
        OptionalValue<PropertyMap>& target = stored.ExternalPartnerProperties.Properties;
        PropertyMap merged = target.Value();
        for (const auto& [name, value] : properties.Value()) {
            merged[name] = value;
        }
        target = merged;
        changed = true;
    }
    return changed;
}

// Clears both maps and rebuilds them from every row in Id_tag order. emplace keeps the first row
// when a name or key appears twice.
void PartnerMemoStore::LoadRegistry() {
    m_propertyTable->OpenTable(PartnerPropertyTableStructure(), CodeBaseOpenMode::ReadWrite);
    m_byKey.clear();
    m_byName.clear();
    CodeBaseTableCursor cursor(m_propertyTable, "Id_tag", "", kForwardExactCursor);
    while (cursor.Next()) {
        PartnerPropertyInfo property;
        property.Id = m_propertyTable->GetInt32(0);
        property.Name = m_propertyTable->GetString(1);
        property.Key = m_propertyTable->GetString(2);
        m_byKey.emplace(property.Key.Value(), property);
        m_byName.emplace(property.Name.Value(), property);
    }
}

// Checks the name and the key against the registry, and the key against the memo's own keys,
// before anything is written. The row is appended with flush, and both maps are updated, so no
// reload is needed afterwards.
int32_t PartnerMemoStore::RegisterProperty(const PartnerPropertyInfo& property) {
    const std::string& name = property.Name.Value();
    const std::string& key = property.Key.Value();
    if (m_byName.count(name) != 0) {
        ThrowPartnerPropertyExists(name);
    }
    if (m_byKey.count(key) != 0) {
        ThrowPartnerPropertyExists(key);
    }
    if (property.Key.IsPresent() && IsPartnerMemoKey(key)) {
        ThrowPartnerPropertyExists(key);
    }
    m_propertyTable->OpenTable(PartnerPropertyTableStructure(), CodeBaseOpenMode::ReadWrite);
    const int32_t id = m_propertyTable->GetNextId(0);
    auto append = m_propertyTable->Append(TableEditOptions{id, true});
    m_propertyTable->SetInt32(0, id);
    SetOptionalTextField(*m_propertyTable, 1, property.Name, true);
    SetOptionalTextField(*m_propertyTable, 2, property.Key, true);
    append->Commit();
    PartnerPropertyInfo stored;
    stored.Id = id;
    stored.Name = name;
    stored.Key = key;
    m_byKey[key] = stored;
    m_byName[name] = stored;
    return id;
}
