#pragma once

#include <string>
#include <vector>

#include <json/value.h>

#include "tests/db/DbTestSupport.h"

namespace helperstest {

// Scratch databases come from the database layer's tests.
using Backend = dbtest::Target;
using ScratchDatabase = dbtest::TestDatabase;
using dbtest::RunSql;

// The JSON value of a text; a text that is no JSON fails the current test.
Json::Value ParseJson(const std::string& text);

}  // namespace helperstest
