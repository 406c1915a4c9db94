#pragma once

#include <cstdint>
#include <string>

// One action of a customer account's audit trail, as the reporting
// service tells it. Plain values: numbers 0, texts empty.
struct AccountAuditActionInfo {
    int32_t ActionId = 0;
    int64_t Time = 0;
    std::string User;
    std::string Operation;
    std::string Details;

    friend bool operator==(const AccountAuditActionInfo&, const AccountAuditActionInfo&) = default;
};
