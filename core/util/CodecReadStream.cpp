#include "core/util/CodecReadStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kDefaultLevelCode = 2;

uint32_t Capped(uint64_t size) {
    return static_cast<uint32_t>(std::min<uint64_t>(size, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

CompressionStep::CompressionStep(int32_t kind, int32_t* kindInUse)
    : m_kind(kind), m_kindInUse(kindInUse) {}

CompressionStep::~CompressionStep() {
    if (m_compressor) {
        m_compressor->EndCompress();
    }
}

bool CompressionStep::Process(const uint8_t* input, uint32_t& inputLength, uint8_t* output,
                              uint32_t& outputLength, bool finish) {
    if (!m_compressor) {
        int32_t kind = m_kind;
        if (kind == CompressionKind::Automatic) {
            if (inputLength == 0) {
                outputLength = 0;
                return false;
            }
            // Only the choice counts; the output area is overwritten below.
            AdaptiveCompress(input, inputLength, output, outputLength, kDefaultLevelCode, kind);
        }
        if (m_kindInUse != nullptr) {
            *m_kindInUse = kind;
        }
        m_compressor = CreateCompressor(kind);
        m_compressor->BeginCompress(kDefaultLevelCode);
    }
    return m_compressor->CompressStep(input, inputLength, output, outputLength, finish);
}

void CompressionStep::Restart() {
    if (m_compressor) {
        m_compressor->EndCompress();
        m_compressor.reset();
    }
}

DecompressionStep::DecompressionStep(int32_t kind)
    : m_kind(kind), m_compressor(CreateCompressor(kind)) {
    m_compressor->BeginDecompress();
}

DecompressionStep::~DecompressionStep() { m_compressor->EndDecompress(); }

bool DecompressionStep::Process(const uint8_t* input, uint32_t& inputLength, uint8_t* output,
                                uint32_t& outputLength, bool finish) {
    const uint32_t inputBefore = inputLength;
    const bool more = m_compressor->DecompressStep(input, inputLength, output, outputLength);
    if (more && finish && outputLength == 0 && inputLength == inputBefore) {
        // The source has ended but the compressed stream has not.
        CheckZlibResult(-113, "unexpected end of compressed data");
    }
    return more;
}

void DecompressionStep::Restart() {
    m_compressor->EndDecompress();
    m_compressor = CreateCompressor(m_kind);
    m_compressor->BeginDecompress();
}

CodecReadStream::CodecReadStream(std::unique_ptr<IContentReadStream> source,
                                 std::shared_ptr<ICodecStep> step,
                                 std::shared_ptr<PooledBuffer> workBuffer)
    : m_source(std::move(source)), m_step(std::move(step)), m_workBuffer(std::move(workBuffer)) {
    m_lease = PoolLease::Acquire(m_workBuffer);
    const auto halves = m_workBuffer->SplitInHalves();
    m_input = halves.first.first;
    m_inputCapacity = Capped(halves.first.second);
    m_output = halves.second.first;
    m_outputCapacity = Capped(halves.second.second);
}

ReadResult CodecReadStream::Read(void* buffer, uint64_t size) {
    if (size == 0 || m_ended) {
        return ReadResult{0, ReadResult::End};
    }
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint64_t remaining = size;
    uint64_t copied = 0;
    bool stalled = false;
    for (;;) {
        if (m_outputHeld > 0) {
            if (m_outputHeld >= remaining) {
                std::memcpy(destination, m_output, remaining);
                std::memmove(m_output, m_output + remaining, m_outputHeld - remaining);
                m_outputHeld -= static_cast<uint32_t>(remaining);
                return ReadResult{size, ReadResult::Data};
            }
            std::memcpy(destination, m_output, m_outputHeld);
            destination += m_outputHeld;
            remaining -= m_outputHeld;
            copied += m_outputHeld;
            m_outputHeld = 0;
        }
        if (!m_sourceExhausted && (m_inputHeld == 0 || stalled) && m_inputHeld < m_inputCapacity) {
            const ReadResult read = m_source->Read(m_input + m_inputHeld, m_inputCapacity - m_inputHeld);
            m_inputHeld += static_cast<uint32_t>(read.Size);
            if (read.Size == 0) {
                m_sourceExhausted = true;
            }
        }
        const uint32_t inputBefore = m_inputHeld;
        uint32_t inputLength = m_inputHeld;
        uint32_t outputLength = m_outputCapacity;
        const bool more = m_step->Process(m_input, inputLength, m_output, outputLength, m_sourceExhausted);
        m_outputHeld = outputLength;
        const uint32_t consumed = inputBefore - inputLength;
        if (!more) {
            inputLength = 0;
        }
        if (m_sourceExhausted && m_outputHeld == 0 && (consumed == 0 || !more)) {
            m_ended = true;
            return copied > 0 ? ReadResult{copied, ReadResult::Data} : ReadResult{0, ReadResult::End};
        }
        stalled = consumed == 0 && m_outputHeld == 0;
        if (stalled && inputLength == m_inputCapacity) {
            // A full input area that the step cannot use: the data is bad.
            CheckZlibResult(-3, "no progress on a full input area");
        }
        if (consumed > 0 && inputLength > 0) {
            std::memmove(m_input, m_input + consumed, inputLength);
        }
        m_inputHeld = inputLength;
    }
}

std::unique_ptr<IContentReadStream> MakeCompressingReadStream(
    std::unique_ptr<IContentReadStream> source, std::shared_ptr<PooledBuffer> workBuffer,
    int32_t kind, int32_t* kindInUse) {
    return std::make_unique<CodecReadStream>(
        std::move(source), std::make_shared<CompressionStep>(kind, kindInUse), std::move(workBuffer));
}

std::unique_ptr<IContentReadStream> MakeDecompressingReadStream(
    std::unique_ptr<IContentReadStream> source, int32_t kind,
    std::shared_ptr<PooledBuffer> workBuffer) {
    return std::make_unique<CodecReadStream>(
        std::move(source), std::make_shared<DecompressionStep>(kind), std::move(workBuffer));
}
