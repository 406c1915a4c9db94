#pragma once

#include <string>
#include <vector>

// The names of the audit entity, operation and result types, in the order
// of their numbers: the name of number n is at index n - 1.
const std::vector<std::string>& AuditActionEntityNames();
const std::vector<std::string>& AuditActionOperationNames();
const std::vector<std::string>& AuditActionResultNames();
