/*
 * Stores one integration record per partner, with every field but the partner id packed into a
 * single JSON column. The write and read functions map the same member names in both directions,
 * and a visitor binds or reads that JSON as one column. One shared set of statements, built on
 * first use, covers a plain insert, a migration insert that writes an empty object instead of
 * NULL, a data-only select, an Id lookup and an update. All but the inserts are keyed by partner
 * id. Both adds run through Add, whose probe stops a cut-off insert from storing a second row.
 */
#include "persistency/sql/SalesForceIntegrationPersistencySql.h"

#include <json/value.h>

#include "db/Binders.h"
#include "db/ResultSet.h"
#include "db/Statement.h"
#include "model/json/JsonMembers.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Each member name must match the one ReadSalesForceJson reads, or the value is lost on the round
// trip. Enum members go out as names from the name tables.
void WriteSalesForceJson(const SalesForceInfo& info, Json::Value& json) {
    using namespace JsonSerialization;
    WriteOptionalUInt64Member(json, "UpdateTimestamp", info.UpdateTimestamp);
    JsonOptional::Write(json, "BackupStatus", PartnerStateNames(), info.BackupStatus);
    WriteOptionalIntMember(json, "BackupGBQuantity", info.BackupGBQuantity);
    WriteOptionalIntMember(json, "BackupGBQuantitySelected", info.BackupGBQuantitySelected);
    WriteOptionalIntMember(json, "BackupServerQuantity", info.BackupServerQuantity);
    WriteOptionalIntMember(json, "BackupServerQuantityMaxHistoric", info.BackupServerQuantityMaxHistoric);
    WriteOptionalIntMember(json, "BackupWorkstationQuantity", info.BackupWorkstationQuantity);
    WriteOptionalIntMember(json, "BackupWorkstationQuantityMaxHistoric", info.BackupWorkstationQuantityMaxHistoric);
    WriteOptionalUInt64Member(json, "BackupStartDate", info.BackupStartDate);
    WriteOptionalUInt64Member(json, "BackupEndDate", info.BackupEndDate);
    WriteOptionalUInt64Member(json, "BackupSubscriptionStartDate", info.BackupSubscriptionStartDate);
    WriteOptionalUInt64Member(json, "BackupSubscriptionEndDate", info.BackupSubscriptionEndDate);
    JsonOptional::Write(json, "Tier", PartnerLevelNames(), info.Tier);
    JsonOptional::Write(json, "PartnerIsRemoved", info.PartnerIsRemoved);
}

// Reads the object that ReadJson took from the column. Enum members are looked up in the same name
// tables the writer uses.
void ReadSalesForceJson(const Json::Value& json, SalesForceInfo& info) {
    using namespace JsonSerialization;
    JsonOptional::Read(json, "UpdateTimestamp", info.UpdateTimestamp);
    JsonOptional::Read(json, "BackupStatus", PartnerStateNames(), info.BackupStatus);
    ReadOptionalIntMember(json, "BackupGBQuantity", info.BackupGBQuantity);
    ReadOptionalIntMember(json, "BackupGBQuantitySelected", info.BackupGBQuantitySelected);
    ReadOptionalIntMember(json, "BackupServerQuantity", info.BackupServerQuantity);
    ReadOptionalIntMember(json, "BackupServerQuantityMaxHistoric", info.BackupServerQuantityMaxHistoric);
    ReadOptionalIntMember(json, "BackupWorkstationQuantity", info.BackupWorkstationQuantity);
    ReadOptionalIntMember(json, "BackupWorkstationQuantityMaxHistoric", info.BackupWorkstationQuantityMaxHistoric);
    JsonOptional::Read(json, "BackupStartDate", info.BackupStartDate);
    JsonOptional::Read(json, "BackupEndDate", info.BackupEndDate);
    JsonOptional::Read(json, "BackupSubscriptionStartDate", info.BackupSubscriptionStartDate);
    JsonOptional::Read(json, "BackupSubscriptionEndDate", info.BackupSubscriptionEndDate);
    JsonOptional::Read(json, "Tier", PartnerLevelNames(), info.Tier);
    JsonOptional::Read(json, "PartnerIsRemoved", info.PartnerIsRemoved);
}

// Every member but the partner, as one JSON object. With nothing set it
// binds NULL, which the NOT NULL column refuses, or for the migration the
// empty object, which reads back as no data.
template <bool kEmptyAsObject>
void VisitSalesForceDataColumns(EntityColumnVisitor& visitor, SalesForceInfo& info) {
    // The first lambda reads the column's JSON into the record when rows are fetched. The second
    // builds the JSON from the record when a statement is bound.
    visitor.VisitWith(
        "LastIntegratedData",
        [&](int32_t n, const db::ResultSet& rows) {
            Json::Value json;
            db::ReadJson(n, json, rows);
            ReadSalesForceJson(json, info);
        },
        [&](int32_t n, db::Statement& statement) {
            Json::Value json;
            WriteSalesForceJson(info, json);
            // Only the migration instantiation writes the literal text {} here; the plain form
            // always goes through BindJson.
            if (kEmptyAsObject && json.empty()) {
                statement.SetString(n, "{}");
                return;
            }
            db::BindJson(n, json, statement);
        });
}

template <bool kEmptyAsObject>
void VisitSalesForceColumns(EntityColumnVisitor& visitor, SalesForceInfo& info) {
    visitor.Visit("PartnerId", info.PartnerId);
    VisitSalesForceDataColumns<kEmptyAsObject>(visitor, info);
}

// The one-column record that the Key select reads, so the probe learns the row's Id without
// decoding its JSON.
struct SalesForceRowKey {
    OptionalValue<int32_t> Id;
};

void VisitSalesForceRowKey(EntityColumnVisitor& visitor, SalesForceRowKey& key) { visitor.Visit("Id", key.Id); }

db::ConditionNodePtr SalesForcePartnerCondition() {
    return MakeEqualCondition(SalesForceIntegrationTableName(), "PartnerId", db::FieldType::Id, 101);
}

struct SalesForceStatements {
    // Select and Update use the data columns only. PartnerId is neither read back nor rewritten,
    // since the partner condition already fixes it.
    SalesForceStatements()
        : Insert(VisitSalesForceColumns<false>, db::InsertMode::Insert, SalesForceIntegrationTableName()),
          MigratedInsert(VisitSalesForceColumns<true>, db::InsertMode::Insert, SalesForceIntegrationTableName()),
          Select(VisitSalesForceDataColumns<false>, SalesForceIntegrationTableName()),
          Key(VisitSalesForceRowKey, SalesForceIntegrationTableName()),
          Update(MustAffectRow, VisitSalesForceDataColumns<false>, SalesForceIntegrationTableName()) {
        Select.Query->SetCondition(SalesForcePartnerCondition());
        Key.Query->SetCondition(SalesForcePartnerCondition());
        Update.Query->SetCondition(SalesForcePartnerCondition());
    }

    InsertStatement<SalesForceInfo> Insert;
    InsertStatement<SalesForceInfo> MigratedInsert;
    SelectStatement<SalesForceInfo> Select;
    SelectStatement<SalesForceRowKey> Key;
    UpdateStatement<SalesForceInfo> Update;
};

const SalesForceStatements& SalesForceIntegrationStatements() {
    // Built once on the first call and shared by every instance.
    static const SalesForceStatements statements;
    return statements;
}

}  // namespace

SalesForceIntegrationPersistencySql::SalesForceIntegrationPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

int32_t SalesForceIntegrationPersistencySql::AddSalesForceIntegration(const SalesForceInfo& info) {
    return Add(info, SalesForceIntegrationStatements().Insert);
}

int32_t SalesForceIntegrationPersistencySql::Add(const SalesForceInfo& info,
                                                 const InsertStatement<SalesForceInfo>& insert) {
    const auto& statements = SalesForceIntegrationStatements();
    // An insert cut off by a lost server is repeated only when the
    // partner's row is not there.
    auto probe = [&statements](db::Connection& connection, const SalesForceInfo& row) -> std::optional<int64_t> {
        // Without a partner id no row can be looked up, so the insert is simply run again.
        if (!row.PartnerId.IsPresent()) return std::nullopt;
        const auto key = SelectFirstRow(connection, statements.Key, *MakeIntValueNode(row.PartnerId.Value()));
        if (!key) return std::nullopt;
        // The existing row's Id becomes Add's result, as the generated key would have.
        return key->Id.Value();
    };
    return static_cast<int32_t>(
        RunInsert(*m_connection, insert, info, InsertedRowProbe<SalesForceInfo>(probe)));
}

int32_t SalesForceIntegrationPersistencySql::AddMigratedSalesForceIntegration(const SalesForceInfo& info) {
    // With nothing set this writes {}, so the migrated row is still stored.
    return Add(info, SalesForceIntegrationStatements().MigratedInsert);
}

bool SalesForceIntegrationPersistencySql::FindSalesForceIntegration(int32_t partnerId, SalesForceInfo& info) {
    // The select reads only the JSON column, so the partner id is filled in from the argument
    // afterwards.
    auto row = SelectFirstRow(*m_connection, SalesForceIntegrationStatements().Select, *MakeIntValueNode(partnerId));
    if (!row) return false;
    info = *row;
    info.PartnerId = partnerId;
    return true;
}

void SalesForceIntegrationPersistencySql::ModifySalesForceIntegration(const SalesForceInfo& info) {
    // Overwrites the JSON column of the partner's row. With MustAffectRow, a partner with no row
    // throws EntityNotFoundException.
    RunUpdate(*m_connection, SalesForceIntegrationStatements().Update, *MakeOptionalValueNode(info.PartnerId), info);
}
