#pragma once

#include <chrono>
#include <cstdint>

// How long a management node may send nothing, or too little, before a
// call gives it up: one stall. 300 s, or "StallSeconds" in the "Network"
// section of the configuration file: whole seconds from 1 to a day, read
// once a process. Any other value (0, -5, "abc", "1.5", empty) is said
// once on standard error and in the log, naming the file and the value,
// and 300 s is used. The limits in force are logged once. Both protocols
// of the management service, the nodes' HTTP interface and the WebDAV
// listings read it.
int64_t ManagementStallSeconds();

// The least a reply of a management node brings in one stall interval:
// 1 KiB a second on average.
int64_t ManagementStallLowSpeedBytes();

// How long a management node may take to accept a connection and finish
// its TLS handshake: 10 s, or one stall when that is shorter, but never
// less than kLeastConnectSeconds: a healthy node on a loaded machine may
// need a few seconds for a handshake, and a short stall is set to notice a
// silent node sooner, not to refuse a slow handshake.
constexpr int64_t kLeastConnectSeconds = 5;
int64_t ManagementConnectSeconds();

// A reply that has run one stall goes on only while it has averaged at
// least its floor since it began: that ends a trickle but lets an honest
// large reply that keeps flowing finish. Its size cap still holds. SOAP
// replies and the WebDAV listings keep 64 KiB a second; JSON-RPC replies
// 8 KiB, below an honest reply of a slow node, whose records are few and
// short.
constexpr int64_t kLongReplyFloorBytesPerSecond = 64 * 1024;
constexpr int64_t kJsonReplyFloorBytesPerSecond = 8 * 1024;
bool ManagementReplyMayContinue(std::chrono::steady_clock::duration elapsed, int64_t bytesSoFar,
                                int64_t floorBytesPerSecond = kLongReplyFloorBytesPerSecond);

// One fail-over walk's time budget: two stalls. Once it is spent, only
// nodes not yet asked are still tried.
std::chrono::milliseconds ManagementFailOverBudget();

// In-process tests: a stall limit for the whole process; 0 goes back to
// the configured one.
void SetManagementStallSecondsForTesting(int64_t seconds);
