#pragma once

#include <chrono>
#include <functional>

#include "net/management/IManagementNodeProvider.h"

using ManagementNodeAction = std::function<void(const ManagementNodeLocation&)>;

// Runs the action on the provider's nodes in turn until one run returns.
// A node that cannot be reached, refuses the credentials (HTTP 401 or the
// authentication error) or answers 6305 is marked failed and the next node
// is tried; any other failure ends the walk at once, so a request the node
// rejected is never repeated elsewhere. With no node left:
// ManagementServiceUnavailableException (1704), or the last refusal of the
// credentials. The whole walk has one time budget: once it is spent, a
// failure that would move on ends the walk as if no node were left.
void RunOnManagementNodes(IManagementNodeProvider& provider, ManagementNodeAction action);
void RunOnManagementNodes(IManagementNodeProvider& provider, ManagementNodeAction action,
                          std::chrono::milliseconds budget);

// Two full stalls of a silent node.
inline constexpr std::chrono::milliseconds kManagementNodeWalkBudget{600000};
