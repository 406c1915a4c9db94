#pragma once

#include <cstdint>
#include <memory>

#include "core/logging/Compressors.h"
#include "core/logging/PooledBuffer.h"
#include "core/util/ContentStreams.h"

// One step of a compressor or decompressor over an input and an output
// area. On entry the lengths are the input available and the free room; on
// return the input not consumed and the output produced. True while more
// output is to come.
class ICodecStep {
public:
    virtual bool Process(const uint8_t* input, uint32_t& inputLength, uint8_t* output,
                         uint32_t& outputLength, bool finish) = 0;
    virtual void Restart() = 0;
    virtual ~ICodecStep() = default;
};

class CompressionStep : public ICodecStep {
public:
    // Kind Automatic picks Zlib or copy from the first input.
    CompressionStep(int32_t kind, int32_t* kindInUse);
    ~CompressionStep() override;
    bool Process(const uint8_t* input, uint32_t& inputLength, uint8_t* output,
                 uint32_t& outputLength, bool finish) override;
    void Restart() override;

private:
    int32_t m_kind;
    int32_t* m_kindInUse;
    std::unique_ptr<ICompressor> m_compressor;
};

class DecompressionStep : public ICodecStep {
public:
    explicit DecompressionStep(int32_t kind);
    ~DecompressionStep() override;
    // Data that ends before the compressed stream does is an error.
    bool Process(const uint8_t* input, uint32_t& inputLength, uint8_t* output,
                 uint32_t& outputLength, bool finish) override;
    void Restart() override;

private:
    int32_t m_kind;
    std::unique_ptr<ICompressor> m_compressor;
};

// Reads another stream and delivers it compressed or decompressed, working
// in the caller's buffer (input half, output half), which it leases for its
// whole life. After the end it keeps answering End.
class CodecReadStream : public IContentReadStream {
public:
    CodecReadStream(std::unique_ptr<IContentReadStream> source, std::shared_ptr<ICodecStep> step,
                    std::shared_ptr<PooledBuffer> workBuffer);
    ReadResult Read(void* buffer, uint64_t size) override;

private:
    std::unique_ptr<IContentReadStream> m_source;
    std::shared_ptr<ICodecStep> m_step;
    std::shared_ptr<PooledBuffer> m_workBuffer;
    PoolLease m_lease;
    uint8_t* m_input = nullptr;
    uint32_t m_inputCapacity = 0;
    uint8_t* m_output = nullptr;
    uint32_t m_outputCapacity = 0;
    uint32_t m_inputHeld = 0;
    uint32_t m_outputHeld = 0;
    bool m_sourceExhausted = false;
    bool m_ended = false;
};

std::unique_ptr<IContentReadStream> MakeCompressingReadStream(
    std::unique_ptr<IContentReadStream> source, std::shared_ptr<PooledBuffer> workBuffer,
    int32_t kind, int32_t* kindInUse = nullptr);

// The decompressor is made at once: a kind the factory does not offer fails here.
std::unique_ptr<IContentReadStream> MakeDecompressingReadStream(
    std::unique_ptr<IContentReadStream> source, int32_t kind,
    std::shared_ptr<PooledBuffer> workBuffer);
