#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Exception.h"

// Compression kinds. Automatic is resolved by the streams (AdaptiveCompress)
// and never reaches the factory.
namespace CompressionKind {
constexpr int32_t Copy = 0;
constexpr int32_t Zlib = 1;
constexpr int32_t Gzip = 2;
constexpr int32_t Automatic = 4;
}  // namespace CompressionKind

// A failure of the compression library other than a full output.
class CompressionException : public Exception {
public:
    explicit CompressionException(const std::string& message) : Exception(message, 101) {}
};

// One compressor: a buffer in one call, or a stream step by step. A
// compressor keeps its stream state between the start and the end of a
// stream and belongs to one stream at a time.
class ICompressor {
public:
    // Output bytes, or -1 when the output does not fit.
    virtual int32_t Compress(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                             uint32_t outputCapacity, int32_t levelCode) = 0;
    virtual int32_t Decompress(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                               uint32_t outputCapacity) = 0;
    virtual void BeginCompress(int32_t levelCode) = 0;
    // On entry the lengths are the bytes available and the free room; on
    // return the input length is the bytes not consumed and the output
    // length the bytes produced. True while more output is to come.
    virtual bool CompressStep(const uint8_t* input, uint32_t& inputLength, uint8_t* output,
                              uint32_t& outputLength, bool finish) = 0;
    virtual void EndCompress() = 0;
    virtual void BeginDecompress() = 0;
    virtual bool DecompressStep(const uint8_t* input, uint32_t& inputLength, uint8_t* output,
                                uint32_t& outputLength) = 0;
    virtual void EndDecompress() = 0;
    virtual std::string GetName() const = 0;
    virtual ~ICompressor() = default;
};

// Kinds 0, 1 and 2; any other kind is logged and refused with code 105.
std::unique_ptr<ICompressor> CreateCompressor(int32_t kind);

// Level code 0..4 -> zlib level 1, 3, default, 7, 9; others -> 1.
int ZlibLevelFromCode(int32_t levelCode);

// 0 for results 0 and above, -1 for a full output (Z_BUF_ERROR); any other
// failure is logged and thrown as CompressionException.
int CheckZlibResult(int result, const char* message);

// The mean compression ratio of samples of 1024 bytes taken every 32768
// bytes (1.0 for a sample that does not fit the scratch area).
double SampleCompressionRatio(ICompressor& compressor, const uint8_t* input, uint32_t inputLength,
                              uint8_t* scratch, uint32_t scratchCapacity, int32_t levelCode);

// Compresses with Zlib when a sample says it pays (ratio below 0.8),
// otherwise copies; `kind` says which. -1 when the output does not fit.
int32_t AdaptiveCompress(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                         uint32_t outputCapacity, int32_t levelCode, int32_t& kind);
