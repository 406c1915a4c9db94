/*
 * Stores three kinds of per-partner side data: EULA answers, invitation links and defragmentation
 * limits. Each kind has a column visitor that fixes its columns, and its statements are
 * function-local statics built on the first call and reused. Reads filter on PartnerId through
 * PartnerSideSelect, and writes go through RunInsert, RunUpdate and RunDelete on the borrowed
 * connection. The link and defragmentation inserts pass an InsertedRowProbe that looks for an
 * existing row of the same partner. A missing EULA or link throws entity-not-found, while a
 * missing defragmentation option returns false.
 */
#include "persistency/sql/PartnerSidePersistencySql.h"

#include "base/MessageStream.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// These seven columns serve the upsert, the per-partner select and the full enumeration alike, so
// a change here alters all three statements.
void VisitEula(EntityColumnVisitor& visitor, EulaInfo& eula) {
    visitor.Visit("PartnerId", eula.PartnerId);
    visitor.Visit("UserId", eula.UserId);
    visitor.Visit("RepresentativeName", eula.RepresentativeName);
    visitor.Visit("RepresentativeRole", eula.RepresentativeRole);
    visitor.Visit("AcceptanceTime", eula.AcceptanceTimestamp);
    visitor.Visit("PostponementTime", eula.PostponementTimestamp);
    visitor.Visit("DeclinementTime", eula.DeclinementTimestamp);
}

// A row kind local to this file that pairs a partner with its link, so the link table can use the
// generic insert and select templates.
struct InvitationLinkRow {
    int32_t PartnerId = 0;
    std::string Link;
};

void VisitInvitationLink(EntityColumnVisitor& visitor, InvitationLinkRow& row) {
    visitor.Visit("PartnerId", row.PartnerId);
    visitor.Visit("Link", row.Link);
}

// These four limit columns are the whole set list of ModifyDefragmentationOption, so an update
// never writes Id or PartnerId.
void VisitDefragmentationLimits(EntityColumnVisitor& visitor, DefragmentationOption& option) {
    visitor.VisitLimit("LowStorageEfficiencyLimit", option.LowStorageEfficiencyLimit);
    visitor.VisitLimit("HighStorageEfficiencyLimit", option.HighStorageEfficiencyLimit);
    visitor.VisitLimit("CabinetEfficiencyLimit", option.CabinetEfficiencyLimit);
    visitor.VisitLimit("CabinetCountLimit", option.CabinetCountLimit);
}

// Id is left out of the insert's column list. AddDefragmentationOption returns the id that
// RunInsert reports, and VisitDefragmentationAll adds Id back for reads.
void VisitDefragmentationInsert(EntityColumnVisitor& visitor, DefragmentationOption& option) {
    visitor.Visit("PartnerId", option.PartnerId);
    VisitDefragmentationLimits(visitor, option);
}

void VisitDefragmentationAll(EntityColumnVisitor& visitor, DefragmentationOption& option) {
    visitor.Visit("Id", option.Id);
    VisitDefragmentationInsert(visitor, option);
}

// Every per-partner statement here filters <table>.PartnerId against placeholder 101, which
// MakeIntValueNode(partnerId) fills at run time.
db::ConditionNodePtr PartnerSideCondition(const std::string& table) {
    return MakeEqualCondition(table, "PartnerId", db::FieldType::Id, 101);
}

// Returned by value so each caller can keep its own copy in a static, built once.
template <typename R>
SelectStatement<R> PartnerSideSelect(ColumnFunction<R> columns, const std::string& table) {
    SelectStatement<R> s(columns, table);
    s.Query->SetCondition(PartnerSideCondition(table));
    return s;
}

// Shared by GetDefragmentationOption and the insert probe, so both read the same columns, Id
// included.
const SelectStatement<DefragmentationOption>& DefragmentationByPartner() {
    static const auto statement =
        PartnerSideSelect<DefragmentationOption>(VisitDefragmentationAll, DefragmentationOptionTableName());
    return statement;
}

}  // namespace

EulaPersistencySql::EulaPersistencySql(db::Connection& connection) : m_connection(&connection) {}

void EulaPersistencySql::SaveEula(const EulaInfo& eula) {
    // InsertOrUpdate lets the same call serve both the first save and every later one for a
    // partner.
    static const InsertStatement<EulaInfo> statement(VisitEula, db::InsertMode::InsertOrUpdate, EulaTableName());
    RunInsert(*m_connection, statement, eula);
}

EulaInfo EulaPersistencySql::GetEula(int32_t partnerId) {
    static const auto statement = PartnerSideSelect<EulaInfo>(VisitEula, EulaTableName());
    auto row = SelectFirstRow(*m_connection, statement, *MakeIntValueNode(partnerId));
    if (!row) {
        // A missing row is an error here, not an empty EulaInfo.
        ThrowEntityNotFound(MessageStream() << "EulaInfo with PartnerId #" << partnerId
                                            << " not found in the database");
    }
    return *row;
}

std::unique_ptr<IForwardIterator<EulaInfo>> EulaPersistencySql::EnumerateEulas() {
    // No condition and no ordering, so rows arrive in whatever order the database returns them.
    static const SelectStatement<EulaInfo> statement(VisitEula, EulaTableName());
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

InvitationLinkPersistencySql::InvitationLinkPersistencySql(db::Connection& connection) : m_connection(&connection) {}

void InvitationLinkPersistencySql::AddInvitationLink(int32_t partnerId, const std::string& link) {
    static const InsertStatement<InvitationLinkRow> statement(VisitInvitationLink, db::InsertMode::Insert,
                                                              InvitationLinkTableName());
    // Held in a static so the captureless probe lambda can reach it.
    static const auto select = PartnerSideSelect<InvitationLinkRow>(VisitInvitationLink, InvitationLinkTableName());
    // A repeated insert finds the partner's row instead of failing on it.
    InsertedRowProbe<InvitationLinkRow> probe = [](db::Connection& connection,
                                                   const InvitationLinkRow& row) -> std::optional<int64_t> {
        // Only presence matters, since AddInvitationLink ignores the insert's result, so 0 simply
        // means found. An existing row is accepted even if its Link differs from the one passed
        // in.
        if (SelectFirstRow(connection, select, *MakeIntValueNode(row.PartnerId))) return 0;
        return std::nullopt;
    };
    RunInsert(*m_connection, statement, InvitationLinkRow{partnerId, link}, probe);
}

std::string InvitationLinkPersistencySql::GetInvitationLink(int32_t partnerId) {
    static const auto statement = PartnerSideSelect<InvitationLinkRow>(VisitInvitationLink, InvitationLinkTableName());
    auto row = SelectFirstRow(*m_connection, statement, *MakeIntValueNode(partnerId));
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "InvitationLink (PartnerId: " << partnerId
                                            << ") not found in the database.");
    }
    return row->Link;
}

DefragmentationOptionPersistencySql::DefragmentationOptionPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

int32_t DefragmentationOptionPersistencySql::AddDefragmentationOption(const DefragmentationOption& option) {
    static const InsertStatement<DefragmentationOption> statement(
        VisitDefragmentationInsert, db::InsertMode::Insert, DefragmentationOptionTableName());
    InsertedRowProbe<DefragmentationOption> probe = [](db::Connection& connection,
                                                       const DefragmentationOption& row) -> std::optional<int64_t> {
        // Unlike the link probe, this one returns the stored row's Id, so RunInsert can report the
        // existing option's id for a repeated add.
        if (auto stored = SelectFirstRow(connection, DefragmentationByPartner(), *MakeIntValueNode(row.PartnerId))) {
            return stored->Id;
        }
        return std::nullopt;
    };
    // The 64-bit id from RunInsert is narrowed to int32_t.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, option, probe));
}

void DefragmentationOptionPersistencySql::ModifyDefragmentationOption(const DefragmentationOption& option) {
    // Matches on PartnerId and sets only the limits, so option.Id plays no part in the update.
    static const auto statement = [] {
        UpdateStatement<DefragmentationOption> s(NoRowCheck, VisitDefragmentationLimits,
                                                 DefragmentationOptionTableName());
        s.Query->SetCondition(PartnerSideCondition(DefragmentationOptionTableName()));
        return s;
    }();
    RunUpdate(*m_connection, statement, *MakeIntValueNode(option.PartnerId), option);
}

// Returns false rather than throwing when the partner has no option; option is then left
// unchanged.
bool DefragmentationOptionPersistencySql::GetDefragmentationOption(int32_t partnerId, DefragmentationOption& option) {
    auto row = SelectFirstRow(*m_connection, DefragmentationByPartner(), *MakeIntValueNode(partnerId));
    if (!row) return false;
    option = *row;
    return true;
}

void DefragmentationOptionPersistencySql::RemoveDefragmentationOption(int32_t partnerId) {
    static const auto statement = [] {
        // Deletes every row whose PartnerId equals the bound id.
        DeleteStatement s(NoRowCheck, DefragmentationOptionTableName());
        s.Query->SetCondition(PartnerSideCondition(DefragmentationOptionTableName()));
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(partnerId));
}

std::unique_ptr<IForwardIterator<DefragmentationOption>>
DefragmentationOptionPersistencySql::EnumerateDefragmentationOptions() {
    static const auto statement = [] {
        SelectStatement<DefragmentationOption> s(VisitDefragmentationAll, DefragmentationOptionTableName());
        // Sorting on Id gives the enumeration its Id order; the per-partner lookups above need no
        // ordering.
        SetOrderByItems(*s.Query, {{DefragmentationOptionTableName(), "Id", 0}});
        return s;
    }();
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}
