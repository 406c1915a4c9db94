#pragma once

#include <chrono>
#include <cstdint>

// How long a management node may send nothing, or too little, before a
// call gives it up: one stall. 300 s, or the whole seconds of
// "StallSeconds" in the "Network" section of the configuration file (a
// value of 1 or more, a day at most; read once a process). Both protocols of the
// management service and the nodes' HTTP interface read it.
int64_t ManagementStallSeconds();

// The least a reply of a management node brings in one stall interval:
// 1 KiB a second on average.
int64_t ManagementStallLowSpeedBytes();

// How long a management node may take to accept a connection and finish
// its TLS handshake: 10 s, or one stall when that is shorter.
int64_t ManagementConnectSeconds();

// A reply that has run one stall goes on only while it has averaged at
// least 64 KiB a second since it began: that ends a trickle but lets an
// honest large reply that keeps flowing finish. Its size cap still holds.
constexpr int64_t kLongReplyFloorBytesPerSecond = 64 * 1024;
bool ManagementReplyMayContinue(std::chrono::steady_clock::duration elapsed, int64_t bytesSoFar);

// One fail-over walk's time budget: two stalls. Once it is spent, only
// nodes not yet asked are still tried.
std::chrono::milliseconds ManagementFailOverBudget();

// In-process tests: a stall limit for the whole process; 0 goes back to
// the configured one.
void SetManagementStallSecondsForTesting(int64_t seconds);
