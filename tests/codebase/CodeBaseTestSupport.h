#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/codebase/engine/EngineTestSupport.h"

namespace codebase_test {

// Collects the expressions that reach the assertion hook while it lives.
class AssertionRecorder {
public:
    AssertionRecorder();
    ~AssertionRecorder();
    AssertionRecorder(const AssertionRecorder&) = delete;
    AssertionRecorder& operator=(const AssertionRecorder&) = delete;
    const std::vector<std::string>& Expressions() const;
};

using xbase::test::RunProgram;
using xbase::test::TempFolder;

}  // namespace codebase_test
