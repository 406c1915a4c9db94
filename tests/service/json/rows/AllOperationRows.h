/*
 * Gathers each table of operation rows under a label, so one loop over the returned pairs can run
 * every row and name its table in a failure message. The labels are string literals, so the pairs
 * stay valid after the call returns. Tables come back in the order listed here.
 */
#pragma once

#include <utility>
#include <vector>

#include "tests/service/json/OperationRow.h"
#include "tests/service/json/rows/CustomColumnOperationRows.h"
#include "tests/service/json/rows/JobOperationRows.h"
#include "tests/service/json/rows/ListingOperationRows.h"
#include "tests/service/json/rows/LocationOperationRows.h"
#include "tests/service/json/rows/NotificationOperationRows.h"
#include "tests/service/json/rows/OtherOperationRows.h"
#include "tests/service/json/rows/SessionOperationRows.h"
#include "tests/service/json/rows/StorageOperationRows.h"

// Every table of operation rows, named for the failure messages: the
// operations the JSON session carries. A new table is one line here.
inline std::vector<std::pair<const char*, std::vector<OperationRow>>> AllOperationRowTables() {
    // One header can supply more than one table: the notification header gives both the
    // notifications and the audit rows.
    return {
        {"accounts", AccountOperationRows()},
        {"products", ProductOperationRows()},
        {"contacts", ContactOperationRows()},
        {"partners", PartnerOperationRows()},
        {"partner statistics", PartnerStatisticsOperationRows()},
        {"partner settings", PartnerSettingOperationRows()},
        {"statistics", StatisticsOperationRows()},
        {"users", UserOperationRows()},
        {"notifications", NotificationOperationRows()},
        {"audit", AuditOperationRows()},
        {"custom columns", CustomColumnOperationRows()},
        {"jobs", JobOperationRows()},
        {"locations", LocationOperationRows()},
        {"storages", StorageOperationRows()},
        {"listings", ListingOperationRows()},
        {"others", OtherOperationRows()},
    };
}
