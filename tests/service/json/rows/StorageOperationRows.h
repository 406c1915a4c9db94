#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/service/json/OperationRow.h"

// Storages, storage nodes and account nodes.
inline std::vector<OperationRow> StorageOperationRows() {
    std::vector<OperationRow> rows = {
        {"EnumerateStorages", R"({"result":[{"Id":5,"Name":"S1","PartnerId":17},{"Id":6}]})",
         [](auto& s) { EXPECT_EQ(DrainOperationRows(*s.EnumerateStorages(17)).size(), 2u); }, R"({"partnerId":17})"},
    };
    return rows;
}
