/*
 * Stores multipurpose tokens in the table "multipurpose_token". Each public method runs inside
 * RunPersistencyOperation and first opens the table read-write with the fixed token structure.
 * Lookups and removal find a record by text and type on the unique "ToDt_tag" index through
 * SeekToken. Enumeration starts on "Type_tag" at the first record of a type and ends at the first
 * record of another type. ReadTokenRecord and AddMultiPurposeToken use the same column numbers,
 * which follow the order of kTokenFields.
 */
#include "persistency/codebase/MultiPurposeTokenPersistencyCodeBase.h"

#include <iterator>

#include "base/MessageStream.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/ExactTextKeys.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// The order fixes the column numbers used below: 0 text, 1 type, 2 creation time, 3 params.
const FieldInfo kTokenFields[] = {
    {"TokenStr", FieldInfo::Character, 52},
    {"Type", FieldInfo::Int32},
    {"CreationTm", FieldInfo::Int32},
    {"Params", FieldInfo::Memo},
};

const TableStructure& TokenStructure() {
    // Built once, on the first call. "ToDt_tag" joins text and type, is unique and skips deleted
    // records, so the same text under two types is two tokens. The text width 50 here is also the
    // width the key builders below use; keep them in step.
    static const StaticTableStructure structure(kTokenFields, std::size(kTokenFields), [](TableStructure& s) {
        auto byText = std::make_shared<IndexInfo>("ToDt_tag", IIndexInfo::SkipDeleted | IIndexInfo::Unique);
        byText->AddItem("TokenStr", IndexInfo::None, 3, 50, 1);
        byText->AddItem("Type", IndexInfo::None, -1, 10, 1);
        s.AddIndex(byText);
        AddSingleFieldIndex(s, "Type_tag", "Type", 1);
    });
    return structure;
}

// Used only to build messages; any unknown value prints "Undefined".
const char* TokenTypeName(int32_t type) {
    switch (type) {
        case MultipurposeTokenType::ReinstallationPassphrase:
            return "ReinstallationPassphrase";
        case MultipurposeTokenType::SoftwareServiceAgreement:
            return "SoftwareServiceAgreement";
        default:
            return "Undefined";
    }
}

// Reads the record the cursor stands on, so the caller must have positioned it; the stored type
// integer is cast to the enum as it is.
void ReadTokenRecord(ICodeBaseTable& table, MultiPurposeTokenInfo& token) {
    token.Token.TokenString = table.GetString(0);
    token.Token.TokenType = static_cast<MultipurposeTokenType::Enum>(table.GetInt32(1));
    token.CreationTime = table.GetUnixTime(2);
    token.Params = table.GetMemoValue(3);
}

}  // namespace

// m_environment is declared before m_table, so it exists when the table is created on it.
MultiPurposeTokenPersistencyCodeBase::MultiPurposeTokenPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "multipurpose_token")) {}

// The table is released before the environment it was created on is destroyed.
MultiPurposeTokenPersistencyCodeBase::~MultiPurposeTokenPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void MultiPurposeTokenPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(TokenStructure(), CodeBaseOpenMode::ReadWrite);
}

// The table is opened with the current structure only; nothing is converted.
void MultiPurposeTokenPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] { EnsureOpen(); });
}

// On success the cursor stays on the matching record, ready for the caller to read or delete it.
void MultiPurposeTokenPersistencyCodeBase::SeekToken(const MultiPurposeToken& key) {
    m_table->SelectTag("ToDt_tag");
    if (!m_table->SeekExact(ExactTextKey(*m_table, std::nullopt, key.TokenString, 50, key.TokenType))) {
        // The text may be a reinstallation passphrase: it is not shown.
        ThrowEntityNotFoundInCodeBase(MessageStream() << "Token (***, " << TokenTypeName(key.TokenType)
                                                      << ") is not found in the database");
    }
}

void MultiPurposeTokenPersistencyCodeBase::AddMultiPurposeToken(const MultiPurposeTokenInfo& token) {
    // The engine's duplicate-key text quotes the key, which may be a
    // passphrase: the duplicate is found first and reported without it.
    const auto throwDuplicate = [&] {
        throw DatabaseUniqueConstraintViolationException(
            (MessageStream() << "Token (***, " << TokenTypeName(token.Token.TokenType) << ") is already in the database")
                .GetText());
    };
    // Any DatabaseUniqueConstraintViolationException that reaches the catch is rethrown with the
    // masked text. This covers the explicit check and a violation the engine raises on commit.
    try {
        RunPersistencyOperation([&] {
            EnsureOpen();
            m_table->SelectTag("ToDt_tag");
            if (m_table->SeekExact(ExactTextKey(*m_table, std::nullopt, token.Token.TokenString, 50, token.Token.TokenType))) {
                throwDuplicate();
            }
            auto append = m_table->Append(TableEditOptions{0, true});
            m_table->SetString(0, token.Token.TokenString);
            m_table->SetInt32(1, token.Token.TokenType);
            SetInt32Time(*m_table, 2, token.CreationTime.Seconds());
            m_table->SetMemoValue(3, token.Params);
            append->Commit();
        });
    } catch (const DatabaseUniqueConstraintViolationException&) {
        throwDuplicate();
    }
}

MultiPurposeTokenInfo MultiPurposeTokenPersistencyCodeBase::GetMultiPurposeToken(const MultiPurposeToken& key) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        SeekToken(key);
        MultiPurposeTokenInfo token;
        ReadTokenRecord(*m_table, token);
        return token;
    });
}

void MultiPurposeTokenPersistencyCodeBase::RemoveMultiPurposeToken(const MultiPurposeToken& key) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        SeekToken(key);
        // Deletes the record that SeekToken left the cursor on.
        m_table->Delete(TableEditOptions{0, true})->Commit();
    });
}

std::unique_ptr<IForwardIterator<MultiPurposeTokenInfo>> MultiPurposeTokenPersistencyCodeBase::EnumerateMultiPurposeTokens(
    MultipurposeTokenType::Enum type) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The key puts the cursor at the first record of `type`, and the predicate stops at the
        // first record of any other type. For example, type 2 yields only the tokens of type 2, in
        // index order.
        return MakeCursorEnumerator<MultiPurposeTokenInfo>(
            m_table, "Type_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, type)), kForwardExactCursor,
            ReadTokenRecord, [type](ICodeBaseTable&, const MultiPurposeTokenInfo& token) {
                return token.Token.TokenType == type ? CursorVerdict::Yield : CursorVerdict::Stop;
            });
    });
}
