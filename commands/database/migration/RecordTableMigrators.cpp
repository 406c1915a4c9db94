#include "commands/database/migration/RecordTableMigrators.h"

#include "commands/database/migration/MigrationRecordPrinters.h"
#include "commands/database/migration/RecordMigrationLoop.h"
#include "persistency/codebase/AccountLabelPersistencyCodeBase.h"
#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "persistency/sql/AccountLabelPersistencySql.h"
#include "persistency/sql/LocationPersistencySql.h"

void MigrateAccountLabels(AccountLabelPersistencyCodeBase& source, AccountLabelPersistencySql& target) {
    MigrateRecordByRecord<AccountLabelInfo>(
        "AccountLabel", true, [&source] { return source.EnumerateLabels(); },
        [&target](AccountLabelInfo& label) { target.InsertLabel(label); });
}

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
