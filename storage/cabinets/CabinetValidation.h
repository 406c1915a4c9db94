#pragma once

#include <cstdint>
#include <string>

#include "storage/catalog/DataStream.h"

// How a damaged cabinet is reported: thrown (Exception, code 101), logged
// as a Warning, or not at all.
namespace CabinetReportMode {
enum Enum : int32_t { Throw = 0, Log = 1, Silent = 2 };
}

// Whether a cabinet is undamaged: its 1024-byte text header carries the
// line "QCAB" and, when `account` is not empty, "UserName=<account>"; each
// block has the signature 0x1A50 and the CRC-32 of its data. Nothing else
// of the cabinet is interpreted. A stream is read in pieces and never
// held whole.
bool ValidateCabinetStream(const std::string& account, const DataStreamPtr& stream, const std::string& name,
                           int32_t reportMode);
// The same for a local file, read through a crash-proof catalog over its folder.
bool ValidateCabinetFile(const std::string& account, const std::string& path, int32_t reportMode);
// The same over bytes already in memory.
bool ValidateCabinetBytes(const std::string& account, const uint8_t* data, uint64_t size, const std::string& name,
                          int32_t reportMode);
