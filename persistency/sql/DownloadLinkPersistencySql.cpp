/*
 * Stores short download links, each identified by a unique verb, and hands out links that are
 * free. AddDownloadLink inserts only the verb and gives RunInsert a probe that looks the link up
 * by verb after a repeated insert. ModifyDownloadLink reads the stored link and overlays the
 * members the caller set. The lookups by id and by verb throw EntityNotFound on a miss.
 * GetUnusedDownloadLink selects the link with the oldest hand-out time among those never handed
 * out or handed out before the reservation window.
 */
#include "persistency/sql/DownloadLinkPersistencySql.h"

#include <sstream>

#include "base/Fraction.h"
#include "base/MessageStream.h"
#include "core/util/TimeAndQuoting.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/KitValueNodes.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// The Verb column maps to link.Value, and CreationTime maps to link.Timestamp.
void VisitShortLinkColumns(EntityColumnVisitor& visitor, ShortLinkInfo& link) {
    visitor.Visit("Id", link.Id);
    visitor.Visit("Verb", link.Value);
    visitor.Visit("AccountId", link.AccountId);
    visitor.Visit("OsName", link.OsName);
    visitor.Visit("OsType", link.OsType);
    visitor.Visit("CreationTime", link.Timestamp);
    visitor.Visit("Pin", link.Pin);
    VisitOptionalBool(visitor, "Banned", link.Banned);
}

void VisitShortLinkVerbColumn(EntityColumnVisitor& visitor, std::string& verb) { visitor.Visit("Verb", verb); }

SelectStatement<ShortLinkInfo> ShortLinkSelect(db::ConditionNodePtr condition) {
    SelectStatement<ShortLinkInfo> s(VisitShortLinkColumns, ShortLinkTableName());
    s.Query->SetCondition(std::move(condition));
    return s;
}

template <typename T>
void TakeSetLinkMember(OptionalValue<T>& stored, const OptionalValue<T>& given) {
    if (given.IsPresent()) stored = given;
}

}  // namespace

DownloadLinkPersistencySql::DownloadLinkPersistencySql(db::Connection& connection) : m_connection(&connection) {}

int32_t DownloadLinkPersistencySql::AddDownloadLink(const std::string& verb) {
    static const InsertStatement<std::string> statement(VisitShortLinkVerbColumn, db::InsertMode::Insert,
                                                        ShortLinkTableName());
    // A repeated insert finds the link by its (unique) verb.
    InsertedRowProbe<std::string> probe = [this](db::Connection&, const std::string& word) -> std::optional<int64_t> {
        // Only a missing verb turns into nullopt. Any other exception from the lookup propagates
        // out of the insert.
        try {
            return GetDownloadLinkByVerb(word).Id.Value();
        } catch (const db::EntityNotFoundException&) {
            return std::nullopt;
        }
    };
    return static_cast<int32_t>(RunInsert(*m_connection, statement, verb, probe));
}

// Id and Value are not merged, so the stored verb is kept. link.Id must be set.
void DownloadLinkPersistencySql::ModifyDownloadLink(const ShortLinkInfo& link) {
    static const auto statement = [] {
        UpdateStatement<ShortLinkInfo> s(MustAffectRow, VisitShortLinkColumns, ShortLinkTableName());
        s.Query->SetCondition(MakeEqualCondition(ShortLinkTableName(), "Id", db::FieldType::Id, 101));
        return s;
    }();
    ShortLinkInfo stored = GetDownloadLinkById(link.Id.Value());
    TakeSetLinkMember(stored.AccountId, link.AccountId);
    TakeSetLinkMember(stored.OsName, link.OsName);
    TakeSetLinkMember(stored.OsType, link.OsType);
    TakeSetLinkMember(stored.Timestamp, link.Timestamp);
    TakeSetLinkMember(stored.Pin, link.Pin);
    TakeSetLinkMember(stored.Banned, link.Banned);
    RunUpdate(*m_connection, statement, *MakeOptionalValueNode(link.Id), stored);
}

ShortLinkInfo DownloadLinkPersistencySql::GetDownloadLinkById(int32_t id) {
    static const auto statement =
        ShortLinkSelect(MakeEqualCondition(ShortLinkTableName(), "Id", db::FieldType::Id, 101));
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "DownloadLinkInfo with id '" << id << "' not found in the database");
    }
    return *row;
}

ShortLinkInfo DownloadLinkPersistencySql::GetDownloadLinkByVerb(const std::string& verb) {
    static const auto statement =
        ShortLinkSelect(MakeEqualCondition(ShortLinkTableName(), "Verb", db::FieldType::Text, 101));
    auto row = SelectOne(*m_connection, statement, *MakeStringValueNode(verb));
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "DownloadLinkInfo with Verb '" << verb
                                            << "' not found in the database");
    }
    return *row;
}

ShortLinkInfo DownloadLinkPersistencySql::GetUnusedDownloadLink(const UnixTime& now) {
    // Accepts links whose CreationTime is NULL or earlier than the bound threshold, ordered by
    // CreationTime, with the result limited to one row.
    static const auto statement = [] {
        auto neverHandedOut = std::make_unique<db::UnaryConditionNode>(
            db::IsNull, std::make_unique<db::FieldNode>(ShortLinkTableName(), "CreationTime", db::FieldType::Time));
        auto handedOutBefore =
            MakeColumnCondition(db::Less, ShortLinkTableName(), "CreationTime", db::FieldType::Time, 101);
        auto s = ShortLinkSelect(
            std::make_unique<db::BinaryConditionNode>(db::Or, std::move(neverHandedOut), std::move(handedOutBefore)));
        SetOrderByItems(*s.Query, {{ShortLinkTableName(), "CreationTime", 0}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    // Worked example: were kReservationSeconds 600 and now 10000, a link created at 9399 qualifies
    // and one created at 9400 does not.
    const UnixTime threshold = now - Fraction(ShortLinkInfo::kReservationSeconds, 1);
    auto row = SelectOne(*m_connection, statement, *MakeTimeValueNode(threshold));
    if (!row) {
        // The message carries now, not the threshold, formatted by WriteTimestamp.
        std::ostringstream moment;
        WriteTimestamp(moment, now);
        ThrowEntityNotFound(MessageStream() << "Unused DownloadLinkInfo at time '" << moment.str()
                                            << "' not found in the database");
    }
    return *row;
}
