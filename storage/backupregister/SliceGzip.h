#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/util/ContentStreams.h"

// Slice files are one gzip member (RFC 1952) at zlib's default level.

ByteVector GzipSliceBytes(const uint8_t* data, size_t size);
// Exactly one complete gzip member: truncated input, a bad checksum and
// bytes after the member all throw BackupRegisterSynchronizationException
// naming the slice.
ByteVector GunzipSliceBytes(const ByteVector& compressed, const std::string& sliceName);
