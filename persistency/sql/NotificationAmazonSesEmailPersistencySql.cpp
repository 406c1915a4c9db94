/*
 * Stores and reads SES sender-address rows in the AmazonSesVerification table, using statements
 * built once as function-local statics and run on the borrowed connection. Two column visitors map
 * the traits record to columns: the one without Id serves the insert and the update, so those
 * never write Id, and the one with Id serves the selects. The lookups by address and by id throw
 * entity-not-found when no row matches. The update first reads the stored row by address, so the
 * address must already be stored. The insert passes a probe that looks the address up again to
 * find a row an earlier attempt already wrote.
 */
#include "persistency/sql/NotificationAmazonSesEmailPersistencySql.h"

#include "base/MessageStream.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/KitValueNodes.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Maps every column except Id. The insert and the update use it, so neither writes Id.
void VisitSesTraitsWithoutId(EntityColumnVisitor& visitor, NotificationAmazonSesEmailTraits& traits) {
    visitor.Visit("EmailAddress", traits.EmailAddress);
    visitor.Visit("Endpoint", traits.Endpoint);
    visitor.Visit("State", traits.State);
    visitor.Visit("ModificationTime", traits.ModificationTime);
}

// Puts Id before the other columns. The selects read rows through this, so the traits they return
// carry their Id.
void VisitSesTraits(EntityColumnVisitor& visitor, NotificationAmazonSesEmailTraits& traits) {
    visitor.Visit("Id", traits.Id);
    VisitSesTraitsWithoutId(visitor, traits);
}

// Builds an equality test on one column of the SES table, filled from placeholder 101. Each
// statement here binds a single value to it.
db::ConditionNodePtr SesTraitsCondition(const char* column, db::FieldType type) {
    return MakeEqualCondition(AmazonSesVerificationTableName(), column, type, 101);
}

SelectStatement<NotificationAmazonSesEmailTraits> SesTraitsSelect(db::ConditionNodePtr condition) {
    SelectStatement<NotificationAmazonSesEmailTraits> s(VisitSesTraits, AmazonSesVerificationTableName());
    // A null condition leaves the select unfiltered, and EnumerateEmailTraits relies on that to
    // read every row.
    if (condition) s.Query->SetCondition(std::move(condition));
    return s;
}

template <typename T>
void TakeSetSesMember(OptionalValue<T>& stored, const OptionalValue<T>& given) {
    // An absent member in the given record leaves the stored value alone, so an update can change
    // only some fields. A present value always overwrites, even when it is equal.
    if (given.IsPresent()) stored = given;
}

}  // namespace

NotificationAmazonSesEmailPersistencySql::NotificationAmazonSesEmailPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

int32_t NotificationAmazonSesEmailPersistencySql::AddEmailTraits(const NotificationAmazonSesEmailTraits& traits) {
    // Built on the first call and then shared by every object of this class, since it is a
    // function-local static.
    static const InsertStatement<NotificationAmazonSesEmailTraits> statement(
        VisitSesTraitsWithoutId, db::InsertMode::Insert, AmazonSesVerificationTableName());
    // A repeated insert finds its row by the address instead of storing it twice.
    InsertedRowProbe<NotificationAmazonSesEmailTraits> probe = [this](db::Connection&,
                                                                      const NotificationAmazonSesEmailTraits& row) {
        try {
            // Only EntityNotFound from the lookup turns into "no row"; any other error leaves the
            // probe.
            return std::optional<int64_t>(GetEmailTraitsByEmail(row.EmailAddress.Value()).Id.Value());
        } catch (const db::EntityNotFoundException&) {
            return std::optional<int64_t>();
        }
    };
    // RunInsert's 64-bit id is narrowed to int32_t to fit the interface.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, traits, probe));
}

void NotificationAmazonSesEmailPersistencySql::UpdateEmailTraits(const NotificationAmazonSesEmailTraits& traits) {
    static const auto statement = [] {
        UpdateStatement<NotificationAmazonSesEmailTraits> s(MustAffectRow, VisitSesTraitsWithoutId,
                                                            AmazonSesVerificationTableName());
        // The update is keyed by address, not by Id: the WHERE clause matches EmailAddress.
        s.Query->SetCondition(SesTraitsCondition("EmailAddress", db::FieldType::Text));
        return s;
    }();
    // Throws entity-not-found when the address has no row, so updating an unknown address fails
    // before any write.
    NotificationAmazonSesEmailTraits stored = GetEmailTraitsByEmail(traits.EmailAddress.Value());
    TakeSetSesMember(stored.Endpoint, traits.Endpoint);
    TakeSetSesMember(stored.State, traits.State);
    TakeSetSesMember(stored.ModificationTime, traits.ModificationTime);
    // Binds the stored address, not the given one, both as the WHERE value and as the written
    // column. A given address that differs only in letter case therefore does not rewrite the
    // stored spelling.
    RunUpdate(*m_connection, statement, *MakeOptionalStringValueNode(stored.EmailAddress), stored);
}

void NotificationAmazonSesEmailPersistencySql::DeleteEmailTraits(int32_t id) {
    static const auto statement = [] {
        DeleteStatement s(MustAffectRow, AmazonSesVerificationTableName());
        s.Query->SetCondition(SesTraitsCondition("Id", db::FieldType::Id));
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(id));
}

NotificationAmazonSesEmailTraits NotificationAmazonSesEmailPersistencySql::GetEmailTraitsByEmail(
    const std::string& address) {
    static const auto statement = SesTraitsSelect(SesTraitsCondition("EmailAddress", db::FieldType::Text));
    // Takes the first match; with one row per address, that is the row.
    auto row = SelectFirstRow(*m_connection, statement, *MakeStringValueNode(address));
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "NotificationAmazonSesEmailTraits with email '" << address
                                            << "' is not found in the database");
    }
    return *row;
}

NotificationAmazonSesEmailTraits NotificationAmazonSesEmailPersistencySql::GetEmailTraitsById(int32_t id) {
    // Same pattern as the address lookup, matched on Id with the Id field type.
    static const auto statement = SesTraitsSelect(SesTraitsCondition("Id", db::FieldType::Id));
    auto row = SelectFirstRow(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "NotificationAmazonSesEmailTraits with id= " << id
                                            << " is not found in the database");
    }
    return *row;
}

std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>>
NotificationAmazonSesEmailPersistencySql::EnumerateEmailTraitsByEndpoint(const std::string& endpoint) {
    static const auto statement = [] {
        auto s = SesTraitsSelect(SesTraitsCondition("Endpoint", db::FieldType::Text));
        // Direction 0 sorts ascending; FindQueuedCopy uses 1 to sort newest first.
        SetOrderByItems(*s.Query, {{AmazonSesVerificationTableName(), "Id", 0}});
        return s;
    }();
    return RunSelect(*m_connection, statement, *MakeStringValueNode(endpoint));
}

std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>>
NotificationAmazonSesEmailPersistencySql::EnumerateEmailTraits() {
    // No condition, no bound value and no ORDER BY, so every row comes back in whatever order the
    // database returns.
    static const auto statement = SesTraitsSelect(nullptr);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}
