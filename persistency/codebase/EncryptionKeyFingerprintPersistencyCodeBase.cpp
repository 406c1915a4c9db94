/*
 * Stores one fingerprint and salt per account, found by account id through AccId_tag. Each method
 * opens the table read-write first and runs inside RunPersistencyOperation; no mutex is taken.
 */
#include "persistency/codebase/EncryptionKeyFingerprintPersistencyCodeBase.h"

#include <iterator>

#include "codebase/IndexInfo.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// The add and read code use these positions: AccId 0, EncKeyFp 1, Salt 2.
const FieldInfo kKeyFingerprintFields[] = {{"AccId", FieldInfo::Int32},
                                           {"EncKeyFp", FieldInfo::Character, 66},
                                           {"Salt", FieldInfo::Character, 34}};

const TableStructure& KeyFingerprintStructure() {
    static const StaticTableStructure structure(
        kKeyFingerprintFields, std::size(kKeyFingerprintFields),
        [](TableStructure& s) { AddSingleFieldIndex(s, "AccId_tag", "AccId", 2); });
    return structure;
}

void ReadKeyFingerprintRecord(ICodeBaseTable& table, EncryptionKeyFingerprintInfo& info) {
    info.AccountId = table.GetInt32(0);
    info.Fingerprint = table.GetText(1);
    info.Salt = table.GetText(2);
}

}  // namespace

EncryptionKeyFingerprintPersistencyCodeBase::EncryptionKeyFingerprintPersistencyCodeBase(
    const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "encryption_key_fingerprint")) {}

EncryptionKeyFingerprintPersistencyCodeBase::~EncryptionKeyFingerprintPersistencyCodeBase() {
    // The table is released before the environment it was created in is destroyed.
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void EncryptionKeyFingerprintPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(KeyFingerprintStructure(), CodeBaseOpenMode::ReadWrite);
}

void EncryptionKeyFingerprintPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] { EnsureOpen(); });
}

void EncryptionKeyFingerprintPersistencyCodeBase::AddEncryptionKeyFingerprint(const EncryptionKeyFingerprintInfo& info) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        // Fields are written by position into the record just begun, then committed together.
        auto append = m_table->BeginAppend(TableRecordRef{info.AccountId, true});
        m_table->SetInt32(0, info.AccountId);
        m_table->SetText(1, info.Fingerprint);
        m_table->SetText(2, info.Salt);
        append->Commit();
    });
}

EncryptionKeyFingerprintInfo EncryptionKeyFingerprintPersistencyCodeBase::GetEncryptionKeyFingerprintByAccountId(
    int32_t accountId) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // A missing account throws, and the message carries only the account id.
        if (!SeekInteger(*m_table, "AccId_tag", accountId)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Encryption key fingerprint for account #" << accountId
                                                          << " not found in the database");
        }
        EncryptionKeyFingerprintInfo info;
        ReadKeyFingerprintRecord(*m_table, info);
        return info;
    });
}

std::unique_ptr<IForwardIterator<EncryptionKeyFingerprintInfo>>
EncryptionKeyFingerprintPersistencyCodeBase::EnumerateEncryptionKeyFingerprints() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // No locking wrapper is added, so the enumerator uses the table directly on the caller's
        // thread.
        return MakeCursorEnumerator<EncryptionKeyFingerprintInfo>(m_table, "AccId_tag", "", kForwardExactCursor,
                                                                  ReadKeyFingerprintRecord);
    });
}
