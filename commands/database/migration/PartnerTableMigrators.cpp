#include "commands/database/migration/PartnerTableMigrators.h"

#include <exception>
#include <memory>
#include <sstream>

#include "commands/database/ConsoleLogRecord.h"
#include "commands/database/migration/MigrationErrorCollector.h"
#include "commands/database/migration/PartnerSideRecordPrinters.h"
#include "commands/database/migration/RecordMigrationLoop.h"
#include "db/DbExceptions.h"
#include "persistency/codebase/AutoDeploymentPartnerSettingsPersistencyCodeBase.h"
#include "persistency/codebase/CustomColumnPersistencyCodeBase.h"
#include "persistency/codebase/EulaPersistencyCodeBase.h"
#include "persistency/codebase/PartnerOptionPersistencyCodeBase.h"
#include "persistency/codebase/SalesForceIntegrationPersistencyCodeBase.h"
#include "persistency/codebase/VerbPersistencyCodeBase.h"
#include "persistency/schema/EntityColumnVisitor.h"
#include "persistency/schema/ParameterBinder.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/CustomColumnPersistencySql.h"
#include "persistency/sql/DownloadLinkPersistencySql.h"
#include "persistency/sql/PartnerRowKinds.h"
#include "persistency/sql/PartnerSidePersistencySql.h"
#include "persistency/sql/PartnerSqlConditions.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SalesForceIntegrationPersistencySql.h"
#include "persistency/sql/SqlConditions.h"
#include "persistency/sql/StatementRecords.h"

namespace {

constexpr int32_t kPartnerTableWarningLevel = 1;

void VisitAutoDeployStateColumn(EntityColumnVisitor& visitor, AutoDeploymentPartnerSettings& row) {
    visitor.Visit("AutoDeployState", row.AutoDeploymentState);
}

void WarnPartnerTableSkip(const char* topic, const std::string& text) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(topic, kPartnerTableWarningLevel).AppendText(text)));
}

}  // namespace

void UpdatePartnerAutoDeployState(const AutoDeploymentPartnerSettings& settings, db::Connection& management) {
    // Only the current version carries the state.
    static const auto statement = [] {
        UpdateStatement<AutoDeploymentPartnerSettings> s(MustAffectRow, VisitAutoDeployStateColumn,
                                                         PartnerVersionTableName());
        s.Query->SetCondition(MakeAndCondition(MakePartnerIdCondition(db::Equal),
                                               MakeActiveUntilCondition(db::Equal, kOpenVersionUntil)));
        return s;
    }();
    try {
        RunUpdate(management, statement, *MakeOptionalValueNode(settings.PartnerId), settings);
    } catch (const db::EntityNotFoundException&) {
        std::ostringstream text;
        text << "Partner with id=";
        if (settings.PartnerId.IsPresent()) {
            text << settings.PartnerId.Value();
        } else {
            text << "Undefined";
        }
        text << " specified in auto_deployment_partner_settings codebase table is not found in PartnerVersion sql "
                "table. The record is skipped.";
        WarnPartnerTableSkip("AutoDeploymentPartnerSettings", text.str());
    }
}

void MigrateAutoDeploymentPartnerSettings(AutoDeploymentPartnerSettingsPersistencyCodeBase& source,
                                          db::Connection& management) {
    MigrateRecordByRecord<AutoDeploymentPartnerSettings>(
        "AutoDeploymentPartnerSettings", false,
        [&source] {
            source.Open(nullptr);
            return source.EnumerateAutoDeploymentPartnerSettings();
        },
        [&management](AutoDeploymentPartnerSettings& settings) { UpdatePartnerAutoDeployState(settings, management); });
}

void MigrateCustomColumns(CustomColumnPersistencyCodeBase& source, CustomColumnPersistencySql& target) {
    MigrateRecordByRecord<CustomColumnInfo>(
        "CustomColumn", false, [&source] { return source.EnumerateAllCustomColumns(); },
        [&target](CustomColumnInfo& column) { target.InsertWithId(column); });
}

void MigrateCustomColumnValues(ICustomColumnPersistency& source, ICustomColumnPersistency& target) {
    const std::string topic = "CustomColumnValues";
    ReportMigrationPreparing(topic);
    const ConsoleTimePoint start = UniversalTimeNow();
    std::unique_ptr<IPairForwardIterator<std::string, CustomColumnValues>> accounts =
        source.EnumerateAccountCustomColumnValues();
    MigrationErrorCollector collector(topic);
    ReportMigrationStarted(topic);
    uint64_t count = 0;
    uint64_t printed = 0;
    std::string token;
    CustomColumnValues values;
    while (accounts->Next(token, values)) {
        count += values.size();
        // One account may hold many values: a line whenever the count has
        // passed into a new ten thousand.
        if (count / kMigrationProgressStep != printed) {
            ReportMigrationProgress(topic, count, start);
            ++printed;
        }
        try {
            target.UpdateAccountCustomColumnValues(token, values);
        } catch (const std::exception& error) {
            collector.ReportError(error, token);
        }
    }
    collector.Finish();
    ReportMigrationFinished(topic, count, start);
}

void MigrateEulas(EulaPersistencyCodeBase& source, EulaPersistencySql& target) {
    MigrateRecordByRecord<EulaInfo>(
        "Eula", false, [&source] { return source.EnumerateEulas(); }, [&target](EulaInfo& eula) { target.SaveEula(eula); });
}

void MigratePartnerOptions(PartnerOptionPersistencyCodeBase& source, DefragmentationOptionPersistencySql& target) {
    const std::string topic = "PartnerOption";
    uint64_t count = 0;
    MigrateRecordByRecord<PartnerOptionInfo>(
        topic, true, [&source] { return source.EnumerateDefragmentationOptions(); },
        [&](PartnerOptionInfo& option) {
            // The loop counts the record before it is written.
            ++count;
            try {
                target.AddDefragmentationOption(option);
            } catch (const db::ForeignKeyConstraintException&) {
                ReportMigrationWarning(topic, count,
                                       "PartnerOption with non existing Partner skipped. PartnerId: " +
                                           std::to_string(option.PartnerId));
            }
        });
}

void MigrateSalesForceIntegrations(SalesForceIntegrationPersistencyCodeBase& source,
                                   SalesForceIntegrationPersistencySql& target) {
    MigrateRecordByRecord<SalesForceIntegrationInfo>(
        "SalesForce", false, [&source] { return source.EnumerateSalesForceIntegrations(); },
        [&target](SalesForceIntegrationInfo& integration) {
            try {
                target.AddMigratedSalesForceIntegration(integration);
            } catch (const db::ForeignKeyConstraintException&) {
                std::ostringstream text;
                text << integration << " skipped because of partner missing!";
                WarnPartnerTableSkip("SalesForce", text.str());
            }
        });
}

void MigrateShortLinks(VerbPersistencyCodeBase& source, DownloadLinkPersistencySql& target) {
    MigrateRecordByRecord<ShortLinkInfo>(
        "ShortLink", true, [&source] { return source.EnumerateDownloadLinks(); },
        [&target](ShortLinkInfo& link) {
            // The CodeBase table writes 0 for a link that no account holds.
            if (link.AccountId.IsPresent() && link.AccountId.Value() <= 0) link.AccountId.Reset();
            link.Id = target.AddDownloadLink(link.Value.Value());
            try {
                target.ModifyDownloadLink(link);
            } catch (const db::ForeignKeyConstraintException&) {
                // The word is already stored: it stays, free again, rather
                // than half written or failing the whole table.
                std::ostringstream text;
                text << link << " keeps no account: the account is missing";
                WarnPartnerTableSkip("ShortLink", text.str());
                link.AccountId.Reset();
                target.ModifyDownloadLink(link);
            }
        });
}
