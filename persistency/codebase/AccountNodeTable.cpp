/*
 * Describes the account_node table: eight fields, four indexes, and the chain of older structures
 * with converters that carry records forward, each step adding one field. ReadAccountNodeRecord
 * and WriteAccountNodeRecord move an AccountNodeInfo to and from the current record by field
 * position, so the order of kAccountNodeFields must match the AccountNodeField numbers. The
 * structure and the history are each built once, on first use, as function-local statics.
 */
#include "persistency/codebase/AccountNodeTable.h"

#include <iterator>
#include <set>

const char kAccountNodeTableName[] = "account_node";

namespace {

// Positions 0 to 7 here are the AccountNodeField values. Inserting a field in the middle would
// shift every later position the reader and writer use.
const FieldInfo kAccountNodeFields[] = {
    {"Id", FieldInfo::Int32},       {"AccountId", FieldInfo::Int32}, {"NodeId", FieldInfo::Int32},
    {"NodeGuid", FieldInfo::Character, 52}, {"NodeRole", FieldInfo::Int32}, {"Flags", FieldInfo::Int32},
    {"Priority", FieldInfo::Int32}, {"ReservStMB", FieldInfo::Int64},
};

void AddAccountNodeTags(TableStructure& structure) {
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    AddSingleFieldIndex(structure, "NodId_tag", "NodeId", 1);
    // Only the first 50 bytes of NodeGuid are indexed, which is why guid lookups build a 50-byte
    // key and reject longer guids.
    AddSubstringIndex(structure, "NodeGuid_tag", "NodeGuid", 2, 50);
    // A composite key of AccountId and then Id, so one account's nodes sit together in id order.
    auto accountId = std::make_shared<IndexInfo>("AccIdId_tag", IIndexInfo::SkipDeleted);
    accountId->AddItem("AccountId", IndexInfo::None, -1, 10, 1).AddItem("Id", IndexInfo::None, -1, 10, 1);
    structure.AddIndex(accountId);
}

// The first node of an account met in the file becomes its home node, every
// later one a cabinet node.
class AccountNodeRoleConverter : public IRecordConverter {
public:
    void BeginRun() override { m_seen.clear(); }

    void Convert(ICodeBaseTable& from, ICodeBaseTable& to) override {
        // Copies the four fields the oldest structure has. NodeRole is decided below, and the
        // later fields are set by later steps.
        for (const char* name : {"Id", "AccountId", "NodeId", "NodeGuid"}) {
            to.CopyField(from, name);
        }
        const int32_t accountId = from.GetInt32("AccountId");
        // insert reports true only the first time an account id is met in the run. Records of
        // accounts 5, 5 and 9 get Home, Cabs and Home.
        const bool first = m_seen.insert(accountId).second;
        to.SetInt32("NodeRole", first ? StorageNodeRole::Home : StorageNodeRole::Cabs);
    }

private:
    std::set<int32_t> m_seen;
};

void CopyAccountNodeFields(ICodeBaseTable& from, ICodeBaseTable& to, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        to.CopyField(from, name);
    }
}

// Each step pairs a converter with a version string and records the one field it adds, with
// std::nullopt as the old field. Each later converter copies every earlier field and sets the new
// one to 0.
std::unique_ptr<TableStructureHistory> BuildAccountNodeHistory() {
    auto history = std::make_unique<TableStructureHistory>();
    const std::string v1 = "01B8A1EC0123B7682F87";
    history->AddVersion(std::make_shared<AccountNodeRoleConverter>(), v1);
    history->AddFieldChange(std::nullopt, FieldInfo("NodeRole", FieldInfo::Int32), v1, "");
    const std::string v2 = "8F4D17D638D204FCD7BD";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyAccountNodeFields(from, to, {"Id", "AccountId", "NodeId", "NodeGuid", "NodeRole"});
            to.SetInt32("Flags", 0);
        },
        v2);
    history->AddFieldChange(std::nullopt, FieldInfo("Flags", FieldInfo::Int32), v2, "");
    const std::string v3 = "EC98CBD29262115E9478";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyAccountNodeFields(from, to, {"Id", "AccountId", "NodeId", "NodeGuid", "NodeRole", "Flags"});
            to.SetInt32("Priority", 0);
        },
        v3);
    history->AddFieldChange(std::nullopt, FieldInfo("Priority", FieldInfo::Int32), v3, "");
    const std::string v4 = "50E5314EAF024C1ED32C";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyAccountNodeFields(from, to,
                                  {"Id", "AccountId", "NodeId", "NodeGuid", "NodeRole", "Flags", "Priority"});
            to.SetInt64("ReservStMB", 0);
        },
        v4);
    history->AddFieldChange(std::nullopt, FieldInfo("ReservStMB", FieldInfo::Int64), v4, "");
    return history;
}

}  // namespace

const TableStructure& AccountNodeTableStructure() {
    // Built on the first call, with AddAccountNodeTags adding the indexes; later calls return the
    // same object.
    static const StaticTableStructure structure(kAccountNodeFields, std::size(kAccountNodeFields),
                                                AddAccountNodeTags);
    return structure;
}

const TableStructureHistory& AccountNodeTableHistory() {
    static const std::unique_ptr<TableStructureHistory> history = BuildAccountNodeHistory();
    return *history;
}

void ReadAccountNodeRecord(const ICodeBaseTable& table, AccountNodeInfo& node) {
    node.Id = table.GetInt32(AccountNodeField::Id);
    node.AccountId = table.GetInt32(AccountNodeField::AccountId);
    node.StorageNodeId = table.GetInt32(AccountNodeField::NodeId);
    node.StorageNodeGuid = table.GetString(AccountNodeField::NodeGuid);
    // The stored role is cast to the enum without a range check.
    node.NodeRole = static_cast<StorageNodeRole::Enum>(table.GetInt32(AccountNodeField::NodeRole));
    // Only the lowest bit of the stored flags is kept: a stored 3 reads back as 1.
    node.Flags = AccountNodeFlagSet::FromRaw(static_cast<uint32_t>(table.GetInt32(AccountNodeField::Flags)) & 1u);
    node.Priority = table.GetInt32(AccountNodeField::Priority);
    node.ReservedStorage_Obsolete = table.GetInt64(AccountNodeField::ReservStMB);
}

void WriteAccountNodeRecord(ICodeBaseTable& table, const AccountNodeInfo& node, bool writeAll) {
    table.SetInt32(AccountNodeField::AccountId, node.AccountId);
    table.SetInt32(AccountNodeField::NodeId, node.StorageNodeId);
    table.SetString(AccountNodeField::NodeGuid, node.StorageNodeGuid);
    table.SetInt32(AccountNodeField::NodeRole, node.NodeRole);
    // Example: ModifyAccountNode with Priority absent passes writeAll false and keeps the stored
    // priority, while AddAccountNode passes true and stores 0.
    if (node.Flags.IsPresent()) {
        table.SetInt32(AccountNodeField::Flags, static_cast<int32_t>(node.Flags.Value().ToRaw()));
    } else if (writeAll) {
        table.SetInt32(AccountNodeField::Flags, 0);
    }
    if (node.Priority.IsPresent()) {
        table.SetInt32(AccountNodeField::Priority, node.Priority.Value());
    } else if (writeAll) {
        table.SetInt32(AccountNodeField::Priority, 0);
    }
    if (node.ReservedStorage_Obsolete.IsPresent()) {
        table.SetInt64(AccountNodeField::ReservStMB, node.ReservedStorage_Obsolete.Value());
    } else if (writeAll) {
        table.SetInt64(AccountNodeField::ReservStMB, 0);
    }
}
