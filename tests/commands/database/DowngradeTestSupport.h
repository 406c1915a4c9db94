#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseTable.h"
#include "codebase/TableStructure.h"
#include "tests/codebase/engine/EngineTestSupport.h"
#include "tests/support/TextFile.h"

namespace downgrade_test {

using xbase::test::TempFolder;

// Creates folder/name with the structure and appends one record per call
// of fill (which sets the fields of the appended record).
void WriteTable(const std::string& folder, const std::string& name, const TableStructure& structure,
                const std::vector<std::function<void(ICodeBaseTable&)>>& fills);

// Opens folder/name as it is and calls visit for every record in record
// order; returns the field names in order.
std::vector<std::string> ReadTable(const std::string& folder, const std::string& name,
                                   const std::function<void(ICodeBaseTable&)>& visit);

// Every regular file under the folder (relative path -> bytes), the
// downgrade folders left out.
std::map<std::string, std::string> SnapshotInput(const std::string& folder);

}  // namespace downgrade_test
