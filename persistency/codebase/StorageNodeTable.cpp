/*
 * Defines the "storage_node" table: its 21 fields and three indexes, the chain of six conversions
 * that brings older files to the current structure, and the mapping between a record and
 * StorageNodeInfo. Reading decrypts the Password memo with the built-in key and parses the Details
 * memo, a JSON object holding up to three hosts; writing does the reverse.
 * WriteStorageNodeRecord's writeAll flag separates two cases. For a new record, every absent
 * member is written as zero or empty and a password is required. For an edit, absent members keep
 * their stored values and Details is merged with what is stored. The structure and history are
 * built on first use and kept for the life of the process.
 */
#include "persistency/codebase/StorageNodeTable.h"

#include <iterator>

#include <json/value.h>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "base/RichTypes.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/logging/StoredSecrets.h"
#include "persistency/codebase/JsonText.h"
#include "persistency/codebase/OptionalFieldWriters.h"
#include "persistency/codebase/PersistencyFrame.h"

// Shared with StorageNodePersistencyCodeBase, which creates the table under this name, and with
// the conversion warning.
const char kStorageNodeTableName[] = "storage_node";

namespace {

// What a node without a stored password reads as: the SQL column needs a
// text, and writing the record back stores this text.
constexpr char kEmptyNodePassword[] = "<Not specified>";

// Positions in kStorageNodeFields for the fields that StorageNodeField does not name. Each must
// equal the field's index in that array; for example, Password is the fifth entry, so its position
// is 4.
enum StorageNodeTableField {
    kNodeFamily = 2,
    kNodeUser = 3,
    kNodePassword = 4,
    kNodeDetails = 5,
    kNodePath = 6,
    kNodeState = 9,
    kNodeUsedStor = 12,
    kNodeTotalStor = 13,
    kNodePrivlStor = 14,
    kNodeMode = 15,
    kNodeMessage = 16,
    kNodeCert = 17,
    kNodeCertStartD = 18,
    kNodeCertEndD = 19,
    kNodeCertPin = 20,
};

// This order fixes every position the readers and writers use. Password, Details, Message, Cert
// and CertPin are memos; Name, Family, User and Path are 52 wide.
const FieldInfo kStorageNodeFields[] = {
    {"Id", FieldInfo::Int32},           {"Name", FieldInfo::Character, 52},  {"Family", FieldInfo::Character, 52},
    {"User", FieldInfo::Character, 52}, {"Password", FieldInfo::Memo},       {"Details", FieldInfo::Memo},
    {"Path", FieldInfo::Character, 52}, {"StorageId", FieldInfo::Int32},     {"LocationId", FieldInfo::Int32},
    {"State", FieldInfo::Int32},        {"ActiveAcc", FieldInfo::Int32},     {"TotalAcc", FieldInfo::Int32},
    {"UsedStor", FieldInfo::Int64},     {"TotalStor", FieldInfo::Int64},     {"PrivlStor", FieldInfo::Int64},
    {"Mode", FieldInfo::Int32},         {"Message", FieldInfo::Memo},        {"Cert", FieldInfo::Memo},
    {"CertStartD", FieldInfo::Int32},   {"CertEndD", FieldInfo::Int32},      {"CertPin", FieldInfo::Memo},
};

// StIdNm2_tg is unique and skips deleted records. It is keyed on the storage id in 10 characters
// followed by 50 characters of the name. The by-name lookup and the per-storage enumeration build
// keys starting with the storage id, and LocId_tag serves the per-location enumeration.
void AddStorageNodeTags(TableStructure& structure) {
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    AddSingleFieldIndex(structure, "LocId_tag", "LocationId", 1);
    auto storageName = std::make_shared<IndexInfo>("StIdNm2_tg", IIndexInfo::SkipDeleted | IIndexInfo::Unique);
    storageName->AddItem("StorageId", IndexInfo::None, -1, 10, 1).AddItem("Name", IndexInfo::None, 3, 50, 1);
    structure.AddIndex(storageName);
}

// The three hosts of the Details memo.
struct StorageNodeHosts {
    // An empty string means the host is absent, and it is left out of the JSON.
    std::string host;
    std::string gatewayHost;
    std::string httpGatewayHost;
};

// Builds one message holding the memo text, the table name and the record id, logs it as a warning
// and throws it with code 101; callers rely on it never returning.
[[noreturn]] void FailStorageNodeMemoCorrupt(const ICodeBaseTable& table, const std::string& text) {
    MessageStream message;
    message << "Memo " << text << " is corrupted (table " << table.GetName() << ", record #"
            << table.GetInt32(StorageNodeField::Id) << ")";
    LogRecordStart(LogLevel::Warning) << message.GetText();
    throw Exception(message.GetText(), 101);
}

// Accepts a member that is missing or null (the value is cleared), a string, or a bool turned into
// "true" or "false". A number, array or object returns false, so the caller reports the memo as
// corrupt.
bool ReadStorageNodeHost(const Json::Value& details, const char* name, std::string& value) {
    const Json::Value& member = details[name];
    if (member.isNull()) {
        value.clear();
    } else if (member.isString()) {
        value = member.asString();
    } else if (member.isBool()) {
        value = member.asBool() ? "true" : "false";
    } else {
        return false;
    }
    return true;
}

// An empty memo or JSON null gives three empty hosts. Text that fails to parse, or that parses to
// something other than an object, throws through FailStorageNodeMemoCorrupt. Example:
// {"host":"a","gatehost":true} gives host "a" and gateway host "true".
StorageNodeHosts ReadStorageNodeDetails(const ICodeBaseTable& table) {
    const std::string text = table.GetMemoValue(kNodeDetails);
    StorageNodeHosts hosts;
    if (text.empty()) {
        return hosts;
    }
    Json::Value details;
    // Only an object (or null) can hold the hosts.
    if (!ParseJsonText(text, details) || !(details.isObject() || details.isNull())) {
        FailStorageNodeMemoCorrupt(table, text);
    }
    if (details.isNull()) {
        return hosts;
    }
    if (!ReadStorageNodeHost(details, "host", hosts.host) ||
        !ReadStorageNodeHost(details, "gatehost", hosts.gatewayHost) ||
        !ReadStorageNodeHost(details, "httpgatehost", hosts.httpGatewayHost)) {
        FailStorageNodeMemoCorrupt(table, text);
    }
    return hosts;
}

// The JSON text of the hosts; empty when none has a value.
std::string StorageNodeDetailsText(const StorageNodeHosts& hosts) {
    // A Json::Value starts as null and turns into an object only on its first assignment, so
    // isNull tells whether any host was set. Example: only a gateway host "g" gives
    // {"gatehost":"g"}.
    Json::Value details;
    if (!hosts.host.empty()) {
        details["host"] = hosts.host;
    }
    if (!hosts.gatewayHost.empty()) {
        details["gatehost"] = hosts.gatewayHost;
    }
    if (!hosts.httpGatewayHost.empty()) {
        details["httpgatehost"] = hosts.httpGatewayHost;
    }
    return details.isNull() ? std::string() : CompactJsonText(details);
}

NameText ReadStorageNodeName(const ICodeBaseTable& table, int position) {
    return NameText(OptionalNonEmptyString(table.GetString(position)));
}

// With writeAll, the hosts start empty; otherwise they start from the stored memo, so members
// absent from access keep their stored values. Host counts only when it is present and specified,
// while a present gateway host, even an empty one, replaces the stored one.
void WriteStorageNodeDetails(ICodeBaseTable& table, const StorageNodeAccessInfo& access, bool writeAll) {
    StorageNodeHosts hosts = writeAll ? StorageNodeHosts() : ReadStorageNodeDetails(table);
    if (access.Host.IsPresent() && access.Host.Value().IsSpecified()) {
        hosts.host = access.Host.Value().Get();
    }
    if (access.GatewayHost.IsPresent()) {
        hosts.gatewayHost = access.GatewayHost.Value();
    }
    if (access.HttpGatewayHost.IsPresent()) {
        hosts.httpGatewayHost = access.HttpGatewayHost.Value();
    }
    const std::string text = StorageNodeDetailsText(hosts);
    // Without writeAll, an empty result is not written, and the stored memo stays as it is.
    if (!text.empty() || writeAll) {
        table.SetMemoValue(kNodeDetails, text);
    }
}

// Absent members are written as 0 only for a new record; otherwise the stored value stays. The
// cast lets enum members such as the mode share this writer.
template <typename T>
void WriteStorageNodeInteger(ICodeBaseTable& table, int position, const OptionalValue<T>& member, bool writeAll) {
    if (member.IsPresent()) {
        table.SetInt32(position, static_cast<int32_t>(member.Value()));
    } else if (writeAll) {
        table.SetInt32(position, 0);
    }
}

// Follows the same rule as WriteStorageNodeInteger, for the 64-bit storage sizes.
void WriteStorageNodeSize(ICodeBaseTable& table, int position, const OptionalValue<int64_t>& member, bool writeAll) {
    if (member.IsPresent()) {
        table.SetInt64(position, member.Value());
    } else if (writeAll) {
        table.SetInt64(position, 0);
    }
}

void WriteStorageNodeDate(ICodeBaseTable& table, int position, const OptionalValue<UnixTime>& date, bool writeAll) {
    // The date is stored as seconds in an Int32 field, which the assertion checks.
    QUINDLE_ASSERT(table.GetFieldByPosition(position).Type == FieldInfo::Int32);
    if (date.IsPresent()) {
        SetInt32Time(table, position, date.Value().Seconds());
    } else if (writeAll) {
        table.SetInt32(position, 0);
    }
}

// --- Older structures -------------------------------------------------------------

void CopyStorageNodeFields(ICodeBaseTable& from, ICodeBaseTable& to, std::initializer_list<const char*> fixed,
                           std::initializer_list<const char*> memos) {
    // Copies by field name, so each name must exist in both the older and the newer structure;
    // memos need CopyMemoField.
    for (const char* name : fixed) {
        to.CopyField(from, name);
    }
    for (const char* name : memos) {
        to.CopyMemoField(from, name);
    }
}

// The twelve fixed fields common to every structure the conversions touch; each call adds the
// fields its own version has.
#define STORAGE_NODE_FIXED_BASE "Id", "Name", "Family", "User", "Path", "StorageId", "LocationId", "State", \
                                "ActiveAcc", "TotalAcc", "UsedStor", "TotalStor"

// The Host memo and the GateHost field become the Details memo. A node
// without a host cannot be read later, so it is left out with a warning
// instead of failing the whole table; the other nodes are kept.
void ConvertStorageNodesWithHosts(ICodeBaseTable& from, ICodeBaseTable& to) {
    // Walks every record of the old table, deleted ones included. A deleted record is appended and
    // then marked deleted in the new table, so its state carries over.
    for (bool more = from.Top(); more; more = from.Skip(1)) {
        StorageNodeHosts hosts;
        hosts.host = from.GetMemoValue("Host");
        if (hosts.host.empty()) {
            LogRecordStart(LogLevel::Warning)
                << "Storage node #" << from.GetInt32("Id") << " \"" << from.GetString("Name") << "\" of storage #"
                << from.GetInt32("StorageId") << " has no host: left out of table \"" << kStorageNodeTableName
                << "\"";
            continue;
        }
        hosts.gatewayHost = from.GetString("GateHost");
        auto append = to.Append(TableEditOptions{});
        CopyStorageNodeFields(from, to, {STORAGE_NODE_FIXED_BASE, "Password", "Mode", "CertStartD", "CertEndD"},
                              {"Message", "Cert"});
        // The old GateHost text becomes the gateway host, and the JSON is built with the same
        // writer that later edits use.
        to.SetMemoValue("Details", StorageNodeDetailsText(hosts));
        append->Commit();
        if (from.IsDeleted()) {
            to.DeleteRecord();
        }
    }
}

// Each step pairs a converter, which copies one record from the older structure to the next, with
// the field changes that turn one structure into the other. Steps are added oldest first, and each
// version string ties a converter to its field changes. v3 instead converts the whole table
// through ConvertStorageNodesWithHosts, which can leave records out.
std::unique_ptr<TableStructureHistory> BuildStorageNodeHistory() {
    auto history = std::make_unique<TableStructureHistory>();
    const FieldInfo password52("Password", FieldInfo::Character, 52);

    const std::string v1 = "117654D0F6241C897867";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyStorageNodeFields(from, to, {STORAGE_NODE_FIXED_BASE, "Password", "GateHost"}, {"Host"});
            // Every node that existed before Mode was added gets mode 1; Message, the other added
            // field, is not set.
            to.SetInt32("Mode", 1);
        },
        v1);
    history->AddFieldChange(std::nullopt, FieldInfo("Mode", FieldInfo::Int32), v1, "");
    history->AddFieldChange(std::nullopt, FieldInfo("Message", FieldInfo::Memo), v1, "");

    const std::string v2 = "E5ECD390DCE7D5A88ED9";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyStorageNodeFields(from, to, {STORAGE_NODE_FIXED_BASE, "Password", "GateHost", "Mode"},
                                  {"Host", "Message"});
            // The three certificate fields start empty and zero.
            to.SetMemoValue("Cert", "");
            to.SetInt32("CertStartD", 0);
            to.SetInt32("CertEndD", 0);
        },
        v2);
    history->AddFieldChange(std::nullopt, FieldInfo("Cert", FieldInfo::Memo), v2, "");
    history->AddFieldChange(std::nullopt, FieldInfo("CertStartD", FieldInfo::Int32), v2, "");
    history->AddFieldChange(std::nullopt, FieldInfo("CertEndD", FieldInfo::Int32), v2, "");

    const std::string v3 = "97DB2E399A0A45C0CEDA";
    history->AddTableConversionVersion(ConvertStorageNodesWithHosts, v3);
    // GateHost is dropped and Host becomes Details, whose contents ConvertStorageNodesWithHosts
    // writes as JSON.
    history->AddFieldChange(FieldInfo("GateHost", FieldInfo::Character, 52), std::nullopt, v3, "");
    history->AddFieldChange(FieldInfo("Host", FieldInfo::Memo), FieldInfo("Details", FieldInfo::Memo), v3, "Path");

    const std::string v4 = "F4EBA359AEE28CD8437C";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyStorageNodeFields(from, to,
                                  {STORAGE_NODE_FIXED_BASE, "Password", "Mode", "CertStartD", "CertEndD"},
                                  {"Details", "Message", "Cert"});
            // Existing nodes get an empty certificate pin.
            to.SetMemoValue("CertPin", "");
        },
        v4);
    history->AddFieldChange(std::nullopt, FieldInfo("CertPin", FieldInfo::Memo), v4, "");

    const std::string v5 = "FFC1CC29B83B43696724";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyStorageNodeFields(from, to,
                                  {STORAGE_NODE_FIXED_BASE, "Password", "Mode", "CertStartD", "CertEndD"},
                                  {"Details", "Message", "Cert", "CertPin"});
            // Privileged storage starts at 0 for existing nodes.
            to.SetInt64("PrivlStor", 0);
        },
        v5);
    history->AddFieldChange(std::nullopt, FieldInfo("PrivlStor", FieldInfo::Int64), v5, "Mode");

    const std::string v6 = "095C292CADC8B1BA1FA5";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyStorageNodeFields(from, to,
                                  {STORAGE_NODE_FIXED_BASE, "PrivlStor", "Mode", "CertStartD", "CertEndD"},
                                  {"Details", "Message", "Cert", "CertPin"});
            // No stored password stays no password, not an encrypted empty text.
            const std::string password = from.GetString("Password");
            to.SetMemoValue("Password", password.empty() ? std::string() : EncryptWithBuiltInKey(password));
        },
        v6);
    // Password moves from a 52-character field to a memo holding the encrypted text.
    history->AddFieldChange(password52, FieldInfo("Password", FieldInfo::Memo), v6, "Details");
    return history;
}

#undef STORAGE_NODE_FIXED_BASE

}  // namespace

// Built once on the first call; the positions come from kStorageNodeFields and the indexes from
// AddStorageNodeTags.
const TableStructure& StorageNodeTableStructure() {
    static const StaticTableStructure structure(kStorageNodeFields, std::size(kStorageNodeFields),
                                                AddStorageNodeTags);
    return structure;
}

// Built on the first call and kept for the life of the process;
// StorageNodePersistencyCodeBase::Open passes it in to convert older files.
const TableStructureHistory& StorageNodeTableHistory() {
    static const std::unique_ptr<TableStructureHistory> history = BuildStorageNodeHistory();
    return *history;
}

void ReadStorageNodeRecord(const ICodeBaseTable& table, StorageNodeInfo& node) {
    node.Id = table.GetInt32(StorageNodeField::Id);
    StorageNodeAccessInfo& access = node.CommonInfo;
    access.Name = ReadStorageNodeName(table, StorageNodeField::Name);
    access.Family = ReadStorageNodeName(table, kNodeFamily);
    access.User = ReadStorageNodeName(table, kNodeUser);
    // An empty memo reads as kEmptyNodePassword; any other text is decrypted with the built-in
    // key.
    const std::string stored = table.GetMemoValue(kNodePassword);
    access.Password =
        NameText(OptionalNonEmptyString(stored.empty() ? std::string(kEmptyNodePassword) : DecryptWithBuiltInKey(stored)));
    const StorageNodeHosts hosts = ReadStorageNodeDetails(table);
    // Host stays unset when Details has no host, unlike the gateway hosts, which are always
    // assigned, possibly as empty strings.
    if (!hosts.host.empty()) {
        access.Host = NameText(OptionalNonEmptyString(hosts.host));
    }
    access.GatewayHost = hosts.gatewayHost;
    access.HttpGatewayHost = hosts.httpGatewayHost;
    access.Path = table.GetString(kNodePath);
    access.StorageId = table.GetInt32(StorageNodeField::StorageId);
    node.LocationId = table.GetInt32(StorageNodeField::LocationId);
    // Only the low three bits of State count: a stored 13 (binary 1101) reads as 5.
    node.StateInfo.State = StorageNodeStateSet::FromRaw(static_cast<uint32_t>(table.GetInt32(kNodeState)) & 7u);
    node.ActiveAccounts = table.GetInt32(StorageNodeField::ActiveAcc);
    node.TotalAccounts = table.GetInt32(StorageNodeField::TotalAcc);
    node.StateInfo.UsedStorage = table.GetInt64(kNodeUsedStor);
    node.StateInfo.TotalStorage = table.GetInt64(kNodeTotalStor);
    node.StateInfo.PrivilegedStorage = table.GetInt64(kNodePrivlStor);
    node.ModeInfo.Mode = static_cast<StorageNodeMode::Enum>(table.GetInt32(kNodeMode));
    node.ModeInfo.Message = table.GetMemoValue(kNodeMessage);
    StorageNodeCertificateInfo& certificate = access.CertificateInfo;
    certificate.Certificate = table.GetMemoValue(kNodeCert);
    // The dates are read as seconds since the Unix epoch.
    certificate.StartDate = UnixTime::FromSeconds(table.GetInt32(kNodeCertStartD));
    certificate.EndDate = UnixTime::FromSeconds(table.GetInt32(kNodeCertEndD));
    certificate.CertificatePin = table.GetMemoValue(kNodeCertPin);
}

// writeAll is true for a new record, after its texts have been emptied, and false for an edit of
// the current record. The Id field is not written here, so callers set it.
void WriteStorageNodeRecord(ICodeBaseTable& table, const StorageNodeInfo& node, bool writeAll) {
    const StorageNodeAccessInfo& access = node.CommonInfo;
    WriteOptionalTextField(table, StorageNodeField::Name, access.Name, writeAll);
    WriteOptionalTextField(table, kNodeFamily, access.Family, writeAll);
    WriteOptionalTextField(table, kNodeUser, access.User, writeAll);
    if (access.Password.IsPresent() && access.Password.Value().IsSpecified()) {
        // The password is stored encrypted with the built-in key, the reverse of what
        // ReadStorageNodeRecord does.
        table.SetMemoValue(kNodePassword, EncryptWithBuiltInKey(access.Password.Value().Get()));
    } else if (writeAll) {
        // A new node must carry its password.
        ThrowRichTypesError(RichTypesError::UninitializedNonEmptyString);
    }
    WriteStorageNodeDetails(table, access, writeAll);
    SetOptionalTextField(table, kNodePath, access.Path, writeAll);
    WriteStorageNodeInteger(table, StorageNodeField::StorageId, access.StorageId, writeAll);
    WriteStorageNodeInteger(table, StorageNodeField::LocationId, node.LocationId, writeAll);
    // The state is written raw; ReadStorageNodeRecord keeps only its low three bits.
    if (node.StateInfo.State.IsPresent()) {
        table.SetInt32(kNodeState, static_cast<int32_t>(node.StateInfo.State.Value().ToRaw()));
    } else if (writeAll) {
        table.SetInt32(kNodeState, 0);
    }
    WriteStorageNodeInteger(table, StorageNodeField::ActiveAcc, node.ActiveAccounts, writeAll);
    WriteStorageNodeInteger(table, StorageNodeField::TotalAcc, node.TotalAccounts, writeAll);
    WriteStorageNodeSize(table, kNodeUsedStor, node.StateInfo.UsedStorage, writeAll);
    WriteStorageNodeSize(table, kNodeTotalStor, node.StateInfo.TotalStorage, writeAll);
    WriteStorageNodeSize(table, kNodePrivlStor, node.StateInfo.PrivilegedStorage, writeAll);
    WriteStorageNodeInteger(table, kNodeMode, node.ModeInfo.Mode, writeAll);
    SetOptionalStringField(table, kNodeMessage, node.ModeInfo.Message, writeAll);
    const StorageNodeCertificateInfo& certificate = access.CertificateInfo;
    SetOptionalStringField(table, kNodeCert, certificate.Certificate, writeAll);
    WriteStorageNodeDate(table, kNodeCertStartD, certificate.StartDate, writeAll);
    WriteStorageNodeDate(table, kNodeCertEndD, certificate.EndDate, writeAll);
    SetOptionalStringField(table, kNodeCertPin, certificate.CertificatePin, writeAll);
}
