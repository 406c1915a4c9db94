/*
 * Moves partners from the CodeBase source into the SQL target in a fixed sequence of passes driven
 * by Run. First, every source row is read into a map from partner id to that partner's rows, and
 * each later pass works from that map instead of the source. Property definitions move next and
 * are kept in the conversion context, because conversion renames each partner's property keys by
 * them. Partner ids, any missing regions and finally the converted versions follow. Insert and
 * conversion failures go to the shared error collector and the run goes on, whereas read failures,
 * invalid rows under validation and failed region creation stop it.
 */
#include "commands/database/migration/PartnerMigrator.h"

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include "base/Exception.h"
#include "commands/database/migration/BatchInserter.h"
#include "commands/database/migration/MigrationOptions.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/LocationPersistencySql.h"
#include "persistency/sql/PartnerPersistencySql.h"

namespace {

constexpr const char kPartnerTopic[] = "Partner";
// Missing regions listed on the console; the log lists every one.
constexpr size_t kRegionsShown = 20;
// Progress lines appear every 50000 rows while reading and validating; the version pass reports
// every 5000.
constexpr uint64_t kPartnerReadProgressStep = 50000;
constexpr uint64_t kPartnerVersionProgressStep = 5000;
// Batch sizes follow the target's bulk-insert collection sizes, so each bulk call gets exactly one
// full batch.
constexpr size_t kPartnerIdBatch = PartnerPersistencySql::PartnerIdBulkInsertCollectionSize;
constexpr size_t kPartnerVersionBatch = PartnerPersistencySql::PartnerVersionBulkInsertCollectionSize;

}  // namespace

PartnerMigrator::PartnerMigrator(PartnerPersistencyCodeBaseToBeInherited& source, PartnerPersistencySql& target,
                                 RegionPersistencySql& regions)
    : m_source(source), m_target(target), m_regions(regions), m_start(UniversalTimeNow()), m_collector(kPartnerTopic, PartnerVersionTableName()) {
    // All options are read once, here; the passes consult only m_context and m_validate.
    const Settings settings = ReadMigrationOptionSection("PartnerSqlMigration");
    ReadRecordIdListOption(settings, "RecordsToMigrateAsRemoved", kRecordIdListFormat,
                           m_context.recordsToMigrateAsRemoved);
    ReadRecordLocationListOption(settings, "ChangeLocationIdForRecords", kRecordLocationListFormat,
                                 m_context.locationOverrides);
    // An absent entry reads as 0, so validation runs only when the option is set to a nonzero
    // value.
    m_validate = settings.GetEntry("ValidateAllRecordsBeforeInsert").GetInt(0) != 0;
}

// Each progress line starts with the topic and the time elapsed since construction.
ConsoleLogRecord PartnerMigrator::Line() const {
    ConsoleLogRecord line = StartConsoleLogRecord(kPartnerTopic);
    line.AppendElapsed(m_start);
    return line;
}

// The order matters: every later pass reads m_rowsByPartner, and versions are converted only after
// the properties whose names they use and the regions they name are in the target.
void PartnerMigrator::Run() {
    SelectCodeBaseRecords();
    if (m_validate) ValidateCodeBaseRecords();
    MigratePartnerProperties();
    MigratePartnerIds();
    CreateMissingRegions();
    MigratePartnerVersions();
    m_collector.Finish();
}

void PartnerMigrator::SelectCodeBaseRecords() {
    FinishConsoleLogRecord(std::move(Line().AppendText("Selecting CodeBase records...")));
    uint64_t count = 0;
    int32_t lastId = 0;
    try {
        // Rows are grouped by PartnerId and keep source order within each group; conversion takes
        // a row's successor in its group as the next version, so this order sets where each
        // version ends.
        std::unique_ptr<IForwardIterator<PartnerRecordCodeBase>> rows = m_source.EnumeratePartnerRecords();
        PartnerRecordCodeBase row;
        while (rows->Next(row)) {
            ++count;
            // lastId exists only so that a failure can name the last row read before it.
            lastId = row.Id;
            if (count % kPartnerReadProgressStep == 0) {
                FinishConsoleLogRecord(std::move(Line().AppendUInt64(count).AppendText(" records selected")));
            }
            m_rowsByPartner[row.PartnerId].push_back(row);
        }
    } catch (const std::exception& error) {
        FinishConsoleLogRecord(std::move(Line()
                                             .AppendText("Error on ")
                                             .AppendUInt64(count)
                                             .AppendText(" record. Previous recordId: ")
                                             .AppendInt(lastId)
                                             .AppendText(" Message: ")
                                             .AppendText(error.what())));
        // The error is rethrown after logging, so no pass runs on a partial read.
        throw;
    }
    FinishConsoleLogRecord(std::move(Line().AppendText("All CodeBase records selected. Count: ").AppendUInt64(count)));
}

void PartnerMigrator::ValidateCodeBaseRecords() {
    FinishConsoleLogRecord(std::move(Line().AppendText("CodeBase records validation...")));
    bool allValid = true;
    uint64_t count = 0;
    // Each row is converted with the same context as the real pass, and errors are logged instead
    // of thrown so that one run lists every bad row; the exception comes only after all rows.
    for (const auto& [partnerId, rows] : m_rowsByPartner) {
        for (const PartnerRecordCodeBase& row : rows) {
            try {
                ConvertPartnerRecord(m_context, row, rows);
            } catch (const std::exception& error) {
                allValid = false;
                FinishConsoleLogRecord(
                    std::move(StartConsoleLogRecord(kPartnerTopic).AppendText("Error: ").AppendText(error.what())));
            }
            // A parent of 0 or less is no parent at all, as the conversion
            // reads it.
            if (row.ParentId > 0 && m_rowsByPartner.count(row.ParentId) == 0) {
                allValid = false;
                FinishConsoleLogRecord(std::move(StartConsoleLogRecord(kPartnerTopic)
                                                     .AppendText("Partner with non existing partner detected! RecordId: ")
                                                     .AppendInt(row.Id)
                                                     .AppendText(", PartnerId: ")
                                                     .AppendInt(row.PartnerId)
                                                     .AppendText(", ParentId: ")
                                                     .AppendInt(row.ParentId)));
            }
            ++count;
            if (count % kPartnerReadProgressStep == 0) {
                FinishConsoleLogRecord(std::move(Line().AppendUInt64(count).AppendText(" records validated")));
            }
        }
    }
    // This throw comes before anything is written, since Run moves properties and versions only
    // after validation.
    if (!allValid) throw SpecificException<101>("Invalid records detected!");
    FinishConsoleLogRecord(std::move(Line().AppendText("All CodeBase records are valid")));
}

void PartnerMigrator::MigratePartnerProperties() {
    FinishConsoleLogRecord(std::move(Line().AppendText("Migrating partner properties...")));
    m_source.Open(nullptr);
    std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> properties = m_source.EnumeratePartnerProperties();
    uint64_t count = 0;
    PartnerPropertyInfo property;
    while (properties->Next(property)) {
        try {
            m_target.AddPartnerProperty(property);
        } catch (const std::exception& error) {
            // A failed property is reported, and the loop goes on to the next one.
            m_collector.ReportError(error, property);
        }
        // Kept also when its insert failed: the partners' maps still name
        // the property by its key, which must become its name.
        m_context.migratedProperties.push_back(property);
        ++count;
    }
    FinishConsoleLogRecord(std::move(Line().AppendText("Partner properties migrated. Count: ").AppendUInt64(count)));
}

void PartnerMigrator::MigratePartnerIds() {
    FinishConsoleLogRecord(std::move(Line().AppendText("Migrating partner ids...")));
    BatchInserter<int32_t, kPartnerIdBatch> ids(m_collector);
    ids.SetBulkInserter([this](std::span<const int32_t, kPartnerIdBatch> batch) {
        // The bulk inserter receives a fixed-size span, which is rewrapped as a dynamic span for
        // the target call.
        m_target.InsertPartnerIdRows(std::span<const int32_t>(batch.data(), batch.size()));
    });
    ids.SetItemInserter([this](const int32_t& id) { m_target.InsertPartnerIdRow(id); });
    // The ids are the map's keys, so each partner id is added once, in ascending order.
    for (const auto& entry : m_rowsByPartner) ids.Add(entry.first);
    // Called once, after the last id has been added.
    ids.InsertByItem();
    FinishConsoleLogRecord(
        std::move(Line().AppendText("Partner ids migrated. Count: ").AppendUInt64(m_rowsByPartner.size())));
}

void PartnerMigrator::CreateMissingRegions() {
    // A region id of 0 or less is no region, as the conversion reads it.
    std::set<int32_t> named;
    // Example: rows name regions 3, 5 and 9 and the target already has 3 and 9; only 5 is created,
    // as "Region 5".
    for (const auto& entry : m_rowsByPartner) {
        for (const PartnerRecordCodeBase& row : entry.second) {
            if (row.RegionId > 0) named.insert(row.RegionId);
        }
    }
    // When no region is named, the target's regions are not read at all.
    if (named.empty()) return;
    std::unique_ptr<IForwardIterator<RegionInfo>> stored = m_regions.EnumerateRegions();
    RegionInfo region;
    while (stored->Next(region)) {
        // Stored regions without an id cannot match and are ignored.
        if (region.Id.IsPresent()) named.erase(region.Id.Value());
        // Reset before the next read so that no field of one region carries over into the next.
        region = RegionInfo();
    }
    if (named.empty()) return;
    std::string shown;
    std::string all;
    size_t count = 0;
    for (const int32_t id : named) {
        RegionInfo missing;
        missing.Id = id;
        missing.Name = "Region " + std::to_string(id);
        try {
            // A region that cannot be created stops the whole step, and the message names the id
            // and the intended name.
            m_regions.InsertWithId(missing);
        } catch (const std::exception& error) {
            throw SpecificException<101>("Region " + std::to_string(id) +
                                         ", which partner versions name, cannot be created as \"" +
                                         missing.Name.Value() + "\": " + error.what());
        }
        const std::string entry = std::to_string(id) + " \"" + missing.Name.Value() + "\"";
        all += (all.empty() ? "" : ", ") + entry;
        // shown stops growing after the 20th entry: with 25 regions it holds the first 20, and the
        // message adds "and 5 more".
        if (++count <= kRegionsShown) shown = all;
    }
    // Up to 20 regions fit whole in the console line, and no separate log record is written.
    if (count <= kRegionsShown) {
        FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(kPartnerTopic, 1)
                                             .AppendText("Partner versions name regions that the target lacks and "
                                                         "the source has no table of; created with their ids: ")
                                             .AppendText(all)));
        return;
    }
    // A source may name thousands: the screen gets the count and the first
    // ones, the log every one.
    FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(kPartnerTopic, 1)
                                         .AppendText("Partner versions name " + std::to_string(count) +
                                                     " regions that the target lacks and the source has no table "
                                                     "of; created with their ids: ")
                                         .AppendText(shown + " and " + std::to_string(count - kRegionsShown) +
                                                     " more (every one is in the log)")));
    // Only the long case writes the full list to the log, at warning level.
    LogRecordStart(LogLevel::Warning) << "[" << kPartnerTopic << "] All " << count
                                      << " regions created for partner versions: " << all;
}

void PartnerMigrator::MigratePartnerVersions() {
    FinishConsoleLogRecord(std::move(Line().AppendText("Migrating partner versions...")));
    BatchInserter<PartnerVersionRecordSql, kPartnerVersionBatch> versions(m_collector);
    versions.SetBulkInserter([this](std::span<const PartnerVersionRecordSql, kPartnerVersionBatch> batch) {
        std::vector<PartnerRow> rows(batch.begin(), batch.end());
        m_target.InsertPartnerVersionRows(rows);
    });
    versions.SetItemInserter([this](const PartnerVersionRecordSql& version) { m_target.InsertPartnerVersionRow(version); });
    uint64_t count = 0;
    // Versions are converted partner by partner, each row against its own partner's rows.
    for (const auto& [partnerId, rows] : m_rowsByPartner) {
        for (const PartnerRecordCodeBase& row : rows) {
            // Converted outside the insert: a failed insert is reported for
            // its version by the inserter, not a second time for the row.
            std::optional<PartnerVersionRecordSql> version;
            try {
                // A row that fails to convert is reported once and skipped; count still includes
                // it, so the final count is of rows processed, not versions inserted.
                version = ConvertPartnerRecord(m_context, row, rows);
            } catch (const std::exception& error) {
                m_collector.ReportError(error, row);
            }
            if (version) versions.Add(*version);
            ++count;
            if (count % kPartnerVersionProgressStep == 0) {
                FinishConsoleLogRecord(std::move(Line().AppendUInt64(count).AppendText(" records processed")));
            }
        }
    }
    // Called once, after the last version has been added.
    versions.InsertByItem();
    FinishConsoleLogRecord(std::move(Line().AppendText("Partner versions migrated. Count: ").AppendUInt64(count)));
}

void MigratePartners(PartnerPersistencyCodeBaseToBeInherited& source, PartnerPersistencySql& target,
                     RegionPersistencySql& regions) {
    // Constructing the migrator reads the options; Run then performs every pass.
    PartnerMigrator migrator(source, target, regions);
    migrator.Run();
}
