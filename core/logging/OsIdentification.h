#pragma once

#include <string>

#include "platform/OsInfo.h"

// The operating-system version code decides Windows-specific behaviour; on
// this platform it is always 0 (unknown).
int GetOsVersionCode();
// A readable description for the storage node's environment report, such as
// "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64), 64-bit". Computed once.
std::string GetOsDescription();
std::string DescribeOs(const platform::OsInfo& info);
// 32 for x86, 64 for 64-bit architectures, 0 otherwise.
int GetProcessorBits();
int ProcessorBitsOfMachine(const std::string& machine);
// The system's product name (os-release), empty when unknown.
std::string ReadOsProductName();

// 0 unknown, 1 Windows, 2 Darwin, 3 Linux, 4 FreeBSD: the name's prefix, case-sensitive.
int OsFamilyFromName(const std::string& name);
