/*
 * Adds, finds, removes and lists multi-purpose tokens, keyed by the pair of token type and token
 * text. Each row holds creation time, parameters, token text and the type as a number; the visitor
 * has no Id column, so the insert probe reports a found row as 0. The key condition binds the type
 * at ?101 and the text at ?102, and both keyed statements pass the pair in that order. Error text
 * names the type but masks the token.
 */
#include "persistency/sql/MultiPurposeTokenPersistencySql.h"

#include "base/MessageStream.h"
#include "db/Binders.h"
#include "persistency/schema/ColumnFunctions.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

void VisitMultiPurposeTokenType(EntityColumnVisitor& visitor, MultipurposeTokenType::Enum& type) {
    visitor.VisitWith(
        "TokenType",
        [&](int32_t n, const db::ResultSet& row) {
            int32_t raw = 0;
            ReadRequiredInt32(n, raw, row);
            // The number is cast without a range check; MultiPurposeTokenTypeName copes with
            // values outside the named types.
            type = static_cast<MultipurposeTokenType::Enum>(raw);
        },
        [&](int32_t n, db::Statement& statement) { BindInt32(n, static_cast<int32_t>(type), statement); });
}

void VisitMultiPurposeTokenInfo(EntityColumnVisitor& visitor, MultiPurposeTokenInfo& info) {
    visitor.Visit("CreationTime", info.CreationTime);
    visitor.Visit("Parameters", info.Params);
    visitor.Visit("Token", info.Token.TokenString);
    VisitMultiPurposeTokenType(visitor, info.Token.TokenType);
}

// (TokenType = ?101) AND (Token = ?102)
db::ConditionNodePtr MultiPurposeTokenKeyCondition() {
    return MakeAndCondition(
        MakeEqualCondition(MultiPurposeTokenTableName(), "TokenType", db::FieldType::Enumeration, 101),
        MakeEqualCondition(MultiPurposeTokenTableName(), "Token", db::FieldType::Text, 102));
}

// Names the type without the assertion an undefined value would raise.
const char* MultiPurposeTokenTypeName(MultipurposeTokenType::Enum type) {
    // The default branch covers every number other than the two named types.
    switch (type) {
        case MultipurposeTokenType::ReinstallationPassphrase: return "ReinstallationPassphrase";
        case MultipurposeTokenType::SoftwareServiceAgreement: return "SoftwareServiceAgreement";
        default: return "Undefined";
    }
}

}  // namespace

MultiPurposeTokenPersistencySql::MultiPurposeTokenPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

void MultiPurposeTokenPersistencySql::AddMultiPurposeToken(const MultiPurposeTokenInfo& token) {
    static const InsertStatement<MultiPurposeTokenInfo> statement(VisitMultiPurposeTokenInfo, db::InsertMode::Insert,
                                                                  MultiPurposeTokenTableName());
    // A repeated insert finds its row by the unique key instead of storing it twice.
    InsertedRowProbe<MultiPurposeTokenInfo> probe = [this](db::Connection&, const MultiPurposeTokenInfo& row) {
        try {
            // Only db::EntityNotFoundException means not stored; any other error from the lookup
            // leaves the probe.
            GetMultiPurposeToken(row.Token);
            return std::optional<int64_t>(0);
        } catch (const db::EntityNotFoundException&) {
            return std::optional<int64_t>();
        }
    };
    // The value RunInsert returns is discarded.
    RunInsert(*m_connection, statement, token, probe);
}

MultiPurposeTokenInfo MultiPurposeTokenPersistencySql::GetMultiPurposeToken(const MultiPurposeToken& key) {
    static const auto statement = [] {
        SelectStatement<MultiPurposeTokenInfo> s(VisitMultiPurposeTokenInfo, MultiPurposeTokenTableName());
        s.Query->SetCondition(MultiPurposeTokenKeyCondition());
        return s;
    }();
    // The enum is copied into a named int32_t so the pair node gets an integer lvalue to bind at
    // ?101.
    const int32_t type = key.TokenType;
    auto row = SelectFirstRow(*m_connection, statement, *MakeBoundPairNode(type, key.TokenString));
    if (!row) {
        // The token text is printed as *** so it never appears in the exception text.
        ThrowEntityNotFound(MessageStream() << "Token (***, " << MultiPurposeTokenTypeName(key.TokenType)
                                            << ") is not found in the database");
    }
    return *row;
}

void MultiPurposeTokenPersistencySql::RemoveMultiPurposeToken(const MultiPurposeToken& key) {
    static const auto statement = [] {
        DeleteStatement s(MustAffectRow, MultiPurposeTokenTableName());
        s.Query->SetCondition(MultiPurposeTokenKeyCondition());
        return s;
    }();
    const int32_t type = key.TokenType;
    // Same key binding as GetMultiPurposeToken; the delete is marked MustAffectRow.
    RunDelete(*m_connection, statement, *MakeBoundPairNode(type, key.TokenString));
}

std::unique_ptr<IForwardIterator<MultiPurposeTokenInfo>> MultiPurposeTokenPersistencySql::EnumerateMultiPurposeTokens(
    MultipurposeTokenType::Enum type) {
    static const auto statement = [] {
        SelectStatement<MultiPurposeTokenInfo> s(VisitMultiPurposeTokenInfo, MultiPurposeTokenTableName());
        s.Query->SetCondition(
            MakeEqualCondition(MultiPurposeTokenTableName(), "TokenType", db::FieldType::Enumeration, 101));
        return s;
    }();
    // Same named-integer conversion as in GetMultiPurposeToken; the select sets no ORDER BY, so
    // rows come back in the database's order.
    const int32_t raw = type;
    return RunSelect(*m_connection, statement, *MakeIntValueNode(raw));
}
