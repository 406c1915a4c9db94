/*
 * Stores and lists storage-node environment reports in the "storage_node_environment" table. The
 * class owns a private CodeBase environment and one table made from it. Every operation runs
 * inside RunPersistencyOperation and first reopens the table read-write with the fixed structure
 * through EnsureOpen, so Open needs no conversion step. Appends number records with GetNextId on
 * field 0, and enumeration walks Id_tag, turning each record into a StorageNodeEnvironmentInfo
 * through ReadNodeEnvironmentRecord.
 */
#include "persistency/codebase/StorageNodeEnvironmentPersistencyCodeBase.h"

#include <iterator>

#include "base/MessageStream.h"
#include "core/logging/AssertionHook.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Longest Version text AddStorageNodeEnvironment accepts; the Version field itself is declared 52
// wide.
constexpr size_t kNodeEnvironmentVersionLength = 50;

// The field order gives the positions the Get and Set calls below use: Id 0, NodeId 1, Version 2,
// Intention 3, Timestamp 4.
const FieldInfo kNodeEnvironmentFields[] = {
    {"Id", FieldInfo::Int32},        {"NodeId", FieldInfo::Int32},    {"Version", FieldInfo::Character, 52},
    {"Intention", FieldInfo::Int32}, {"Timestamp", FieldInfo::Int32},
};

const TableStructure& NodeEnvironmentStructure() {
    static const StaticTableStructure structure(
        kNodeEnvironmentFields, std::size(kNodeEnvironmentFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            AddSingleFieldIndex(s, "NodeId_tag", "NodeId", 1);
            // Starts at the length's low byte: the layout the existing files have.
            auto byVersion = std::make_shared<IndexInfo>("NodeIdVer_tag", IIndexInfo::SkipDeleted);
            byVersion->AddItem("NodeId", IndexInfo::None, -1, 10, 1);
            byVersion->AddItem("Version", IndexInfo::None, 2, 50, 1);
            s.AddIndex(byVersion);
        });
    return structure;
}

// Field 0, the Id, is not copied into the report.
void ReadNodeEnvironmentRecord(ICodeBaseTable& table, StorageNodeEnvironmentInfo& report) {
    report.StorageNodeId = table.GetInt32(1);
    report.StorageNodeVersion = table.GetString(2);
    report.Intention = static_cast<StorageNodeIntention::Enum>(table.GetInt32(3));
    report.Timestamp = table.GetUnixTime(4);
}

}  // namespace

StorageNodeEnvironmentPersistencyCodeBase::StorageNodeEnvironmentPersistencyCodeBase(
    const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "storage_node_environment")) {}

// The table was made on *m_environment, so it is released before that environment is destroyed.
StorageNodeEnvironmentPersistencyCodeBase::~StorageNodeEnvironmentPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void StorageNodeEnvironmentPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(NodeEnvironmentStructure(), CodeBaseOpenMode::ReadWrite);
}

void StorageNodeEnvironmentPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    QUINDLE_ASSERT(m_threadGuard.UsedFromCreatorThread());
    RunPersistencyOperation([&] { EnsureOpen(); });
}

int32_t StorageNodeEnvironmentPersistencyCodeBase::AddStorageNodeEnvironment(const StorageNodeEnvironmentInfo& report) {
    return RunPersistencyOperation([&] {
        // Checked before the table is opened or a record is started, so a version that is too long
        // leaves the table untouched.
        if (report.StorageNodeVersion.size() > kNodeEnvironmentVersionLength) {
            ThrowDatabaseLogicalException(MessageStream() << "The field length should be less or equal "
                                                          << kNodeEnvironmentVersionLength << " symbols.");
        }
        EnsureOpen();
        const int32_t id = m_table->GetNextId(0);
        // The id is drawn before the append starts; this edit is always passed true where
        // StorageNodePersistencyCodeBase passes its flush setting.
        auto append = m_table->Append(TableEditOptions{id, true});
        m_table->SetInt32(0, id);
        m_table->SetInt32(1, report.StorageNodeId);
        m_table->SetString(2, report.StorageNodeVersion);
        m_table->SetInt32(3, report.Intention);
        // An absent timestamp is stored as 0 seconds.
        SetInt32Time(*m_table, 4, report.Timestamp.IsPresent() ? report.Timestamp.Value().Seconds() : 0);
        append->Commit();
        return id;
    });
}

std::unique_ptr<IForwardIterator<StorageNodeEnvironmentInfo>>
StorageNodeEnvironmentPersistencyCodeBase::EnumerateStorageNodeEnvironments() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        return MakeCursorEnumerator<StorageNodeEnvironmentInfo>(m_table, "Id_tag", "", kForwardExactCursor,
                                                                ReadNodeEnvironmentRecord);
    });
}
