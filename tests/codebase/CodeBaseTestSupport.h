#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/codebase/engine/EngineTestSupport.h"

namespace codebase_test {

using xbase::test::RunProgram;
using xbase::test::TempFolder;

}  // namespace codebase_test
