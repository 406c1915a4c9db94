#pragma once

#include <functional>

#include "net/management/IManagementNodeProvider.h"

using ManagementNodeAction = std::function<void(const ManagementNodeLocation&)>;

// Runs the action on the provider's nodes in turn until one run returns.
// A node that cannot be reached, refuses the credentials (HTTP 401 or the
// authentication error) or answers 6305 is marked failed and the next node
// is tried; any other failure ends the walk at once, so a request the node
// rejected is never repeated elsewhere. With no node left:
// ManagementServiceUnavailableException (1704), or the last refusal of the
// credentials. Every node is asked once at most and, however long the
// others took, at least once before the walk gives up: a stall (201) ends
// a node's turn, so the walk costs one stall a silent node. A node that
// stalled is remembered for the run (StalledManagementNodes).
void RunOnManagementNodes(IManagementNodeProvider& provider, ManagementNodeAction action);
