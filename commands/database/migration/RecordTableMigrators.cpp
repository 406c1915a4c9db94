/*
 * Copies single tables from the CodeBase sources into their SQL targets, one record at a time.
 * Each function hands MigrateRecordByRecord a topic for its report lines, a progress flag, a
 * lambda that obtains the source enumeration and a lambda that writes one record. The loop counts
 * the records, reports progress and collects write failures. A few members change or guard a
 * record on its way: products lose some features, fingerprints of accounts the target rejects are
 * skipped, tokens of two types are chained into one enumeration, and the rule-state source is
 * opened before it is enumerated.
 */
#include "commands/database/migration/RecordTableMigrators.h"

#include "commands/database/migration/MigrationRecordPrinters.h"
#include "commands/database/migration/RecordMigrationLoop.h"
#include "commands/database/ConsoleLogRecord.h"
#include "db/DbExceptions.h"
#include "persistency/codebase/AccountLabelPersistencyCodeBase.h"
#include "persistency/codebase/AutoDeploymentHistoryPersistencyCodeBase.h"
#include "persistency/codebase/EncryptionKeyFingerprintPersistencyCodeBase.h"
#include "persistency/codebase/MultiPurposeTokenPersistencyCodeBase.h"
#include "persistency/sql/AccountKeyPersistencySql.h"
#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"
#include "persistency/sql/MultiPurposeTokenPersistencySql.h"
#include "persistency/sql/NotificationRuleStatePersistencySql.h"
#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "persistency/sql/AccountLabelPersistencySql.h"
#include "persistency/codebase/NotificationTemplatePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTransportPersistencyCodeBase.h"
#include "persistency/codebase/ProductPersistencyCodeBase.h"
#include "persistency/codebase/StoragePersistencyCodeBase.h"
#include "persistency/sql/LocationPersistencySql.h"
#include "persistency/sql/NotificationTemplatePersistencySql.h"
#include "persistency/sql/NotificationTransportPersistencySql.h"
#include "persistency/sql/ProductPersistencySql.h"
#include "persistency/sql/StoragePersistencySql.h"

// Progress lines every kMigrationProgressStep records are on here, as for link rows, products and
// storages; the other tables in this file pass false and get only the preparing, started and
// finished lines.
void MigrateAccountLabels(AccountLabelPersistencyCodeBase& source, AccountLabelPersistencySql& target) {
    MigrateRecordByRecord<AccountLabelInfo>(
        "AccountLabel", true, [&source] { return source.EnumerateLabels(); },
        [&target](AccountLabelInfo& label) { target.InsertLabel(label); });
}

// Same source object as the labels but its own enumeration; the ACCOUNT_LABEL step runs it right
// after MigrateAccountLabels.
void MigrateAccountLabelLinks(AccountLabelPersistencyCodeBase& source, AccountLabelPersistencySql& target) {
    MigrateRecordByRecord<AccountLabelToAccountInfo>(
        "AccountLabelToAccountInfo", true, [&source] { return source.EnumerateLabelToAccount(); },
        [&target](AccountLabelToAccountInfo& link) { target.InsertLabelToAccount(link); });
}

void MigrateLocations(LocationPersistencyCodeBase& source, LocationPersistencySql& target) {
    MigrateRecordByRecord<LocationInfo>(
        "Location", false, [&source] { return source.EnumerateLocations(); },
        [&target](LocationInfo& location) { target.InsertWithId(location); });
}

void MigrateLocationDistances(LocationPersistencyCodeBase& source, LocationPersistencySql& target) {
    MigrateRecordByRecord<LocationDistanceInfo>(
        "LocationDistance", false, [&source] { return source.EnumerateAllLocationDistances(); },
        [&target](LocationDistanceInfo& distance) {
            target.SetLocationDistance(distance.Start, distance.Finish, distance.Distance);
        });
}

void RemoveHistoryLimitFeatures(FeatureMap& features) {
    // The map is left as it is unless feature 6 is present with exactly the text "days"; any other
    // value, or no entry at all, returns at once.
    const auto units = features.find(static_cast<ProductFeature::Enum>(6));
    if (units == features.end() || units->second != "days") return;
    // Erases each key from 70 through 82 inclusive, 13 keys in all.
    for (int32_t feature = 70; feature <= 82; ++feature) features.erase(static_cast<ProductFeature::Enum>(feature));
}

void MigrateProducts(ProductPersistencyCodeBase& source, ProductPersistencySql& target) {
    MigrateRecordByRecord<ProductInfo>(
        "Product", true, [&source] { return source.EnumerateProducts(); },
        [&target](ProductInfo& product) {
            // The features are stripped on the record itself before the insert, so the target row
            // never holds them; if the insert throws, the loop's collector gets the already
            // trimmed record.
            RemoveHistoryLimitFeatures(product.Features);
            target.InsertWithId(product);
        });
}

void MigrateNotificationTemplates(NotificationTemplatePersistencyCodeBase& source,
                                  NotificationTemplatePersistencySql& target) {
    MigrateRecordByRecord<NotificationTemplate>(
        "NotificationTemplate", false, [&source] { return source.EnumerateAllNotificationTemplates(); },
        [&target](NotificationTemplate& notificationTemplate) { target.InsertWithId(notificationTemplate); });
}

void MigrateNotificationTransports(NotificationTransportPersistencyCodeBase& source,
                                   NotificationTransportPersistencySql& target) {
    MigrateRecordByRecord<NotificationTransport>(
        "NotificationTransport", false, [&source] { return source.EnumerateAllNotificationTransports(); },
        [&target](NotificationTransport& transport) { target.InsertWithId(transport); });
}

void MigrateStorages(StoragePersistencyCodeBase& source, StoragePersistencySql& target) {
    MigrateRecordByRecord<StorageInfo>(
        "Storage", true, [&source] { return source.EnumerateAllStorages(); },
        [&target](StorageInfo& storage) { target.InsertWithId(storage); });
}

namespace {

// The tokens of each type in turn; the next type's enumeration is obtained
// when the previous one is used up.
class TokensOfTypesIterator : public IForwardIterator<MultiPurposeTokenInfo> {
public:
    // Holds the source by reference, so the source must outlive the iterator, which
    // MigrateRecordByRecord keeps only for the length of one call.
    explicit TokensOfTypesIterator(MultiPurposeTokenPersistencyCodeBase& source) : m_source(source) {}
    bool Next(MultiPurposeTokenInfo& item) override {
        // The order of this array is the order of the output: every token of the first type comes
        // before any token of the second.
        static constexpr MultipurposeTokenType::Enum kTypes[] = {MultipurposeTokenType::Enum(1),
                                                                 MultipurposeTokenType::Enum(2)};
        while (true) {
            if (!m_current) {
                // m_nextType has passed both entries of kTypes; from here on every call returns
                // false, since m_current stays empty.
                if (m_nextType == 2) return false;
                // A type with no tokens gives an enumeration whose first Next fails; the reset
                // below then moves the loop on to the next type without returning.
                m_current = m_source.EnumerateMultiPurposeTokens(kTypes[m_nextType++]);
            }
            if (m_current->Next(item)) return true;
            // Drops the used-up enumeration so the next pass of the loop asks the source for the
            // following type.
            m_current.reset();
        }
    }

private:
    MultiPurposeTokenPersistencyCodeBase& m_source;
    std::unique_ptr<IForwardIterator<MultiPurposeTokenInfo>> m_current;
    // Index into kTypes of the type to enumerate next: 0 before the first call, 2 once both types
    // have been started.
    int m_nextType = 0;
};

}  // namespace

void MigrateAutoDeploymentHistory(AutoDeploymentHistoryPersistencyCodeBase& source,
                                  AutoDeploymentHistoryPersistencySql& target) {
    MigrateRecordByRecord<AutoDeploymentHistoryInfo>(
        "AutoDeploymentHistory", false, [&source] { return source.EnumerateAutoDeploymentHistory(); },
        [&target](AutoDeploymentHistoryInfo& history) { target.AddAutoDeploymentHistory(history); });
}

void MigrateEncryptionKeyFingerprints(EncryptionKeyFingerprintPersistencyCodeBase& source,
                                      EncryptionKeyFingerprintPersistencySql& target) {
    MigrateRecordByRecord<EncryptionKeyFingerprintInfo>(
        "EncryptionKeyFingerprint", false, [&source] { return source.EnumerateEncryptionKeyFingerprints(); },
        [&target](EncryptionKeyFingerprintInfo& fingerprint) {
            try {
                // Only a foreign-key failure becomes a warning line, and the record still counts;
                // any other exception leaves this lambda and is reported by the loop's collector
                // as an error.
                target.AddEncryptionKeyFingerprint(fingerprint);
            } catch (const db::ForeignKeyConstraintException&) {
                FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel("EncryptionKeyFingerprint", 1)
                                                     .AppendText("EncryptionKeyFingerprint(AccountId: ")
                                                     .AppendInt(fingerprint.AccountId)
                                                     .AppendText(") skipped because of account missing!")));
            }
        });
}

void MigrateMultiPurposeTokens(MultiPurposeTokenPersistencyCodeBase& source, MultiPurposeTokenPersistencySql& target) {
    // The lambda returns a unique_ptr to TokensOfTypesIterator, which std::function converts to
    // the base-class pointer that MigrateRecordByRecord expects.
    MigrateRecordByRecord<MultiPurposeTokenInfo>(
        "MultiPurposeToken", false, [&source] { return std::make_unique<TokensOfTypesIterator>(source); },
        [&target](MultiPurposeTokenInfo& token) { target.AddMultiPurposeToken(token); });
}

void MigrateNotificationRuleRevisions(NotificationRuleStatePersistencyCodeBase& source,
                                      NotificationRuleStatePersistencySql& target) {
    MigrateRecordByRecord<NotificationRuleRevision>(
        "NotificationRuleRevision", false,
        [&source] {
            // The open runs inside the enumerate lambda, so it comes after the preparing line and
            // after the start time is taken, and its duration counts in the finished line.
            source.Open(nullptr);
            return source.EnumerateAllRuleRevisions();
        },
        [&target](NotificationRuleRevision& revision) { target.SetRuleRevision(revision.RuleId, revision.Revision); });
}
