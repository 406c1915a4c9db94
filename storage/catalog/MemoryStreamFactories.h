#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/catalog/MemoryDataStreams.h"

// Shared memory streams for request and response bodies and other small
// transfers. None copies the caller's bytes: the caller keeps them alive
// while the stream is used.

std::shared_ptr<MemoryReadStream> MakeMemoryReadStream(const std::string& bytes);
std::shared_ptr<MemoryReadStream> MakeMemoryReadStream(const void* data, uint64_t size);
// A fixed range from begin to begin + size, default chunk 262144.
std::shared_ptr<MemoryWriteStream> MakeMemoryWriteStream(void* begin, uint64_t size);
// Appends to the caller's text, default chunk 262144.
std::shared_ptr<MemoryWriteStream> MakeBufferWriteStream(std::string& buffer);

// Copies a whole data stream into a new byte vector with the transfer
// retries; `size` is the byte count to move. The vector grows with the
// bytes received, one chunk at a time, so a wrong announced size never
// allocates more than what arrives.
std::shared_ptr<std::vector<uint8_t>> DownloadStreamToMemory(const DataStreamPtr& source, int64_t size,
                                                             const std::string& name, uint64_t attempts);
