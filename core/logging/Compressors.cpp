#include "core/logging/Compressors.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/logging/InternalLogicConsistencyException.h"
#include "core/logging/LogRecord.h"

namespace {

// Gzip framing: 15 window bits plus the gzip wrapper.
constexpr int kGzipWindowBits = 31;
constexpr int kMemoryLevel = 8;
// A Z_BUF_ERROR with every input byte consumed: the data was cut short.
constexpr int kTruncatedData = -113;

class CopyCompressor : public ICompressor {
public:
    int32_t Compress(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                     uint32_t outputCapacity, int32_t) override {
        return Copy(input, inputLength, output, outputCapacity);
    }
    int32_t Decompress(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                       uint32_t outputCapacity) override {
        return Copy(input, inputLength, output, outputCapacity);
    }
    void BeginCompress(int32_t) override {}
    bool CompressStep(const uint8_t* input, uint32_t& inputLength, uint8_t* output,
                      uint32_t& outputLength, bool) override {
        const uint32_t count = std::min(inputLength, outputLength);
        if (count > 0) {
            std::memcpy(output, input, count);
        }
        outputLength = count;
        inputLength -= count;
        // Every byte not copied yet is output still to come.
        return inputLength > 0;
    }
    void EndCompress() override {}
    void BeginDecompress() override {}
    bool DecompressStep(const uint8_t* input, uint32_t& inputLength, uint8_t* output,
                        uint32_t& outputLength) override {
        return CompressStep(input, inputLength, output, outputLength, true);
    }
    void EndDecompress() override {}
    std::string GetName() const override { return "memcpy :)"; }

private:
    static int32_t Copy(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                        uint32_t outputCapacity) {
        if (outputCapacity < inputLength) {
            return -1;
        }
        if (inputLength > 0) {
            std::memcpy(output, input, inputLength);
        }
        return static_cast<int32_t>(inputLength);
    }
};

// One zlib stream state; ended with the matching call when it goes.
struct ZStream {
    z_stream stream{};
    bool deflating = false;
    bool started = false;

    ~ZStream() {
        if (started) {
            deflating ? deflateEnd(&stream) : inflateEnd(&stream);
        }
    }
};

class ZlibFamilyCompressor : public ICompressor {
public:
    explicit ZlibFamilyCompressor(bool gzip) : m_gzip(gzip) {}

    int32_t Compress(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                     uint32_t outputCapacity, int32_t levelCode) override {
        if (!m_gzip) {
            uLongf outputLength = outputCapacity;
            const int result = compress2(output, &outputLength, input, inputLength,
                                         ZlibLevelFromCode(levelCode));
            if (result == Z_OK) {
                return static_cast<int32_t>(outputLength);
            }
            CheckZlibResult(result, nullptr);
            return -1;
        }
        ZStream state;
        state.deflating = true;
        CheckZlibResult(deflateInit2(&state.stream, ZlibLevelFromCode(levelCode), Z_DEFLATED,
                                     kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY),
                        state.stream.msg);
        state.started = true;
        state.stream.next_in = const_cast<Bytef*>(input);
        state.stream.avail_in = inputLength;
        state.stream.next_out = output;
        state.stream.avail_out = outputCapacity;
        const int result = deflate(&state.stream, Z_FINISH);
        if (result == Z_STREAM_END) {
            return static_cast<int32_t>(state.stream.total_out);
        }
        if (result == Z_OK || result == Z_BUF_ERROR) {
            return -1;
        }
        CheckZlibResult(result, nullptr);
        return -1;
    }

    int32_t Decompress(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                       uint32_t outputCapacity) override {
        if (!m_gzip) {
            uLongf outputLength = outputCapacity;
            const int result = uncompress(output, &outputLength, input, inputLength);
            if (result == Z_OK) {
                return static_cast<int32_t>(outputLength);
            }
            CheckZlibResult(result, nullptr);
            return -1;
        }
        ZStream state;
        CheckZlibResult(inflateInit2(&state.stream, kGzipWindowBits), state.stream.msg);
        state.started = true;
        state.stream.next_in = const_cast<Bytef*>(input);
        state.stream.avail_in = inputLength;
        state.stream.next_out = output;
        state.stream.avail_out = outputCapacity;
        int result = inflate(&state.stream, Z_FINISH);
        if (result == Z_STREAM_END) {
            return static_cast<int32_t>(state.stream.total_out);
        }
        if (result == Z_BUF_ERROR || result == Z_OK) {
            if (state.stream.avail_in > 0 && state.stream.avail_out == 0) {
                return -1;  // the output is too small
            }
            result = kTruncatedData;
        } else if (result == Z_NEED_DICT) {
            result = Z_DATA_ERROR;
        }
        CheckZlibResult(result, nullptr);
        return -1;
    }

    void BeginCompress(int32_t levelCode) override {
        auto state = std::make_shared<ZStream>();
        state->deflating = true;
        const int level = ZlibLevelFromCode(levelCode);
        CheckZlibResult(m_gzip ? deflateInit2(&state->stream, level, Z_DEFLATED, kGzipWindowBits,
                                              kMemoryLevel, Z_DEFAULT_STRATEGY)
                               : deflateInit(&state->stream, level),
                        state->stream.msg);
        state->started = true;
        m_state = std::move(state);
    }

    bool CompressStep(const uint8_t* input, uint32_t& inputLength, uint8_t* output,
                      uint32_t& outputLength, bool finish) override {
        z_stream& stream = Stream(true);
        stream.next_in = const_cast<Bytef*>(input);
        stream.avail_in = inputLength;
        stream.next_out = output;
        stream.avail_out = outputLength;
        const int result = deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
        CheckZlibResult(result, stream.msg);
        outputLength -= stream.avail_out;
        inputLength = stream.avail_in;
        return result != Z_STREAM_END;
    }

    void EndCompress() override { m_state.reset(); }

    void BeginDecompress() override {
        auto state = std::make_shared<ZStream>();
        CheckZlibResult(m_gzip ? inflateInit2(&state->stream, kGzipWindowBits)
                               : inflateInit(&state->stream),
                        state->stream.msg);
        state->started = true;
        m_state = std::move(state);
    }

    bool DecompressStep(const uint8_t* input, uint32_t& inputLength, uint8_t* output,
                        uint32_t& outputLength) override {
        z_stream& stream = Stream(false);
        stream.next_in = const_cast<Bytef*>(input);
        stream.avail_in = inputLength;
        stream.next_out = output;
        stream.avail_out = outputLength;
        int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_NEED_DICT) {
            result = Z_DATA_ERROR;  // no dictionary is ever set
        }
        CheckZlibResult(result, stream.msg);
        outputLength -= stream.avail_out;
        inputLength = stream.avail_in;
        return result != Z_STREAM_END;
    }

    void EndDecompress() override { m_state.reset(); }

    std::string GetName() const override { return m_gzip ? "Gzip" : "Zlib"; }

private:
    z_stream& Stream(bool deflating) {
        if (!m_state || m_state->deflating != deflating) {
            throw InternalLogicConsistencyException(
                std::string("Compression stream used before it was begun: ") + GetName(), 105);
        }
        return m_state->stream;
    }

    bool m_gzip;
    std::shared_ptr<ZStream> m_state;
};

ICompressor& SharedCompressor(int32_t kind) {
    static std::once_flag once;
    static std::unique_ptr<ICompressor> copy;
    static std::unique_ptr<ICompressor> zlib;
    std::call_once(once, [] {
        copy = CreateCompressor(CompressionKind::Copy);
        zlib = CreateCompressor(CompressionKind::Zlib);
    });
    return kind == CompressionKind::Zlib ? *zlib : *copy;
}

}  // namespace

std::unique_ptr<ICompressor> CreateCompressor(int32_t kind) {
    switch (kind) {
        case CompressionKind::Copy:
            return std::make_unique<CopyCompressor>();
        case CompressionKind::Zlib:
            return std::make_unique<ZlibFamilyCompressor>(false);
        case CompressionKind::Gzip:
            return std::make_unique<ZlibFamilyCompressor>(true);
        default:
            throw InternalLogicConsistencyException(
                "Could not create compressor of type " + std::to_string(kind), 105);
    }
}

int ZlibLevelFromCode(int32_t levelCode) {
    switch (levelCode) {
        case 0: return 1;
        case 1: return 3;
        case 2: return Z_DEFAULT_COMPRESSION;
        case 3: return 7;
        case 4: return 9;
        default: return 1;
    }
}

int CheckZlibResult(int result, const char* message) {
    if (result >= 0) {
        return 0;
    }
    if (result == Z_BUF_ERROR) {
        return -1;
    }
    LogRecordStart(LogLevel::Error) << "Compression error: (" << result << ") "
                                    << (message != nullptr ? message : "");
    throw CompressionException("Compression error");
}

double SampleCompressionRatio(ICompressor& compressor, const uint8_t* input, uint32_t inputLength,
                              uint8_t* scratch, uint32_t scratchCapacity, int32_t levelCode) {
    const uint32_t samples = std::max<uint32_t>(1, inputLength / 32768);
    const uint32_t sampleLength = std::min<uint32_t>(inputLength, 1024);
    double total = 0;
    for (uint32_t i = 0; i < samples; ++i) {
        if (sampleLength == 0) {
            total += 1.0;
            continue;
        }
        const int32_t produced = compressor.Compress(input + static_cast<uint64_t>(i) * 32768,
                                                     sampleLength, scratch, scratchCapacity, levelCode);
        total += produced < 0 ? 1.0 : static_cast<double>(produced) / sampleLength;
    }
    return total / samples;
}

int32_t AdaptiveCompress(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                         uint32_t outputCapacity, int32_t levelCode, int32_t& kind) {
    kind = CompressionKind::Copy;
    uint8_t scratch[1024];
    ICompressor& zlib = SharedCompressor(CompressionKind::Zlib);
    const double ratio = SampleCompressionRatio(zlib, input, inputLength, scratch, sizeof(scratch), levelCode);
    if (ratio < 0.8) {
        kind = CompressionKind::Zlib;
        if (inputLength <= sizeof(scratch)) {
            // The one sample was the whole input: its output is the result.
            const int32_t produced = zlib.Compress(input, inputLength, scratch, sizeof(scratch), levelCode);
            if (produced < 0 || static_cast<uint32_t>(produced) > outputCapacity) {
                return -1;
            }
            std::memcpy(output, scratch, static_cast<size_t>(produced));
            return produced;
        }
    }
    const int32_t result = SharedCompressor(kind).Compress(input, inputLength, output, outputCapacity, levelCode);
    if (result >= 0 || kind == CompressionKind::Copy) {
        return result;
    }
    kind = CompressionKind::Copy;
    return SharedCompressor(kind).Compress(input, inputLength, output, outputCapacity, levelCode);
}
