#pragma once

#include <string>
#include <vector>

#include <json/value.h>

#include "core/logging/AssertionHook.h"
#include "tests/db/DbTestSupport.h"

namespace helperstest {

// Scratch databases come from the database layer's tests.
using Backend = dbtest::Target;
using ScratchDatabase = dbtest::TestDatabase;
using dbtest::MySqlTestUri;
using dbtest::RunSql;
inline std::string BackendName(Backend backend) { return dbtest::TargetName(backend); }

// The JSON value of a text; a text that is no JSON fails the current test.
Json::Value ParseJson(const std::string& text);

// Records the texts that reach the assertion hook while alive (one at a time).
class AssertionLog {
public:
    AssertionLog();
    ~AssertionLog();
    AssertionLog(const AssertionLog&) = delete;
    AssertionLog& operator=(const AssertionLog&) = delete;

    const std::vector<std::string>& Texts() const;
    void Clear();
};

}  // namespace helperstest
