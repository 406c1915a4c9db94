#pragma once

#include <optional>
#include <string>

#include "tests/fakes/FakeRules.h"

// What the server knows of the request being answered, handed to the
// service classes before they dispatch it.
struct FakeExchange {
    int port = 0;
    std::optional<FakeRule> rule;
    std::string requestVisa;
    bool requestHadVisa = false;
};
