#include "core/logging/Compressors.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "core/logging/InternalLogicConsistencyException.h"
#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"

namespace {

class RecordedErrors {
public:
    RecordedErrors() : m_level(DefaultLogger().GetLevel()) {
        DefaultLogger().SetLevel(LogLevel::Debug);
        static_cast<Logger&>(DefaultLogger()).SetSink([this](int32_t, const std::string& text) {
            lines.push_back(text);
        });
    }
    ~RecordedErrors() {
        static_cast<Logger&>(DefaultLogger()).SetSink(nullptr);
        DefaultLogger().SetLevel(m_level);
    }
    std::vector<std::string> lines;

private:
    int32_t m_level;
};

std::vector<uint8_t> RandomBytes(size_t count) {
    std::mt19937 engine(42);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(engine());
    }
    return bytes;
}

std::vector<uint8_t> TextBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    const std::string text = "the quick brown fox jumps over the lazy dog ";
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(text[i % text.size()]);
    }
    return bytes;
}

}  // namespace

TEST(CompressorsTest, FactoryNamesAndUnknownKinds) {
    EXPECT_EQ(CreateCompressor(0)->GetName(), "memcpy :)");
    EXPECT_EQ(CreateCompressor(1)->GetName(), "Zlib");
    EXPECT_EQ(CreateCompressor(2)->GetName(), "Gzip");
    RecordedErrors log;
    try {
        CreateCompressor(3);
        FAIL();
    } catch (const InternalLogicConsistencyException& error) {
        EXPECT_EQ(error.Code(), 105);
        EXPECT_EQ(std::string(error.what()), "Could not create compressor of type 3");
    }
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Could not create compressor of type 3"}));
}

TEST(CompressorsTest, LevelCodes) {
    const int expected[] = {1, 3, -1, 7, 9, 1, 1};
    const int32_t codes[] = {0, 1, 2, 3, 4, 5, -1};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(ZlibLevelFromCode(codes[i]), expected[i]) << codes[i];
    }
}

TEST(CompressorsTest, OneCallRoundTripsForEveryKind) {
    const std::vector<uint8_t> input = TextBytes(100000);
    for (int32_t kind : {0, 1, 2}) {
        auto compressor = CreateCompressor(kind);
        std::vector<uint8_t> packed(input.size() + 1024);
        const int32_t packedSize = compressor->Compress(input.data(), static_cast<uint32_t>(input.size()),
                                                        packed.data(), static_cast<uint32_t>(packed.size()), 2);
        ASSERT_GT(packedSize, 0) << kind;
        std::vector<uint8_t> unpacked(input.size());
        EXPECT_EQ(compressor->Decompress(packed.data(), static_cast<uint32_t>(packedSize), unpacked.data(),
                                         static_cast<uint32_t>(unpacked.size())),
                  static_cast<int32_t>(input.size()))
            << kind;
        EXPECT_EQ(unpacked, input) << kind;
        // Too small an output is no error.
        std::vector<uint8_t> small(10);
        EXPECT_EQ(compressor->Decompress(packed.data(), static_cast<uint32_t>(packedSize), small.data(), 10), -1) << kind;
        EXPECT_EQ(compressor->Compress(input.data(), static_cast<uint32_t>(input.size()), small.data(), 10, 2), -1) << kind;
    }
}

TEST(CompressorsTest, EmptyGzipStreamIsTwentyBytes) {
    auto gzip = CreateCompressor(2);
    uint8_t packed[64];
    const int32_t size = gzip->Compress(nullptr, 0, packed, sizeof(packed), 2);
    EXPECT_EQ(size, 20);
    uint8_t out[4];
    EXPECT_EQ(gzip->Decompress(packed, static_cast<uint32_t>(size), out, sizeof(out)), 0);
}

TEST(CompressorsTest, CorruptOrTruncatedDataIsAnError) {
    const std::vector<uint8_t> input = TextBytes(5000);
    for (int32_t kind : {1, 2}) {
        auto compressor = CreateCompressor(kind);
        std::vector<uint8_t> packed(8000);
        const int32_t size = compressor->Compress(input.data(), 5000, packed.data(), 8000, 2);
        std::vector<uint8_t> out(6000);
        RecordedErrors log;
        EXPECT_THROW(compressor->Decompress(packed.data(), static_cast<uint32_t>(size / 2), out.data(), 6000),
                     CompressionException)
            << kind;
        std::vector<uint8_t> corrupt(packed.begin(), packed.begin() + size);
        corrupt[corrupt.size() / 2] ^= 0xFF;
        corrupt[3] ^= 0x55;
        EXPECT_THROW(compressor->Decompress(corrupt.data(), static_cast<uint32_t>(corrupt.size()), out.data(), 6000),
                     CompressionException)
            << kind;
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines[0].rfind("Compression error: (", 0), 0u) << log.lines[0];
    }
}

TEST(CompressorsTest, ZlibResultChecks) {
    EXPECT_EQ(CheckZlibResult(Z_OK, nullptr), 0);
    EXPECT_EQ(CheckZlibResult(Z_STREAM_END, nullptr), 0);
    EXPECT_EQ(CheckZlibResult(Z_BUF_ERROR, nullptr), -1);
    RecordedErrors log;
    try {
        CheckZlibResult(Z_DATA_ERROR, nullptr);
        FAIL();
    } catch (const CompressionException& error) {
        EXPECT_EQ(std::string(error.what()), "Compression error");
        EXPECT_EQ(error.Code(), 101);
    }
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Compression error: (-3) "}));
}

TEST(CompressorsTest, StepsDrainASmallOutputArea) {
    const std::vector<uint8_t> input = TextBytes(30000);
    for (int32_t kind : {0, 1, 2}) {
        auto compressor = CreateCompressor(kind);
        compressor->BeginCompress(2);
        std::vector<uint8_t> packed;
        uint8_t area[100];
        size_t offset = 0;
        bool more = true;
        while (more) {
            uint32_t inputLength = static_cast<uint32_t>(std::min<size_t>(input.size() - offset, 333));
            const uint32_t given = inputLength;
            uint32_t outputLength = sizeof(area);
            const bool finish = offset + given == input.size();
            more = compressor->CompressStep(input.data() + offset, inputLength, area, outputLength, finish);
            offset += given - inputLength;
            packed.insert(packed.end(), area, area + outputLength);
            if (kind == 0 && !finish) {
                more = true;
            }
            if (kind == 0 && finish && inputLength == 0) {
                more = false;
            }
        }
        compressor->EndCompress();
        EXPECT_EQ(offset, input.size()) << kind;

        compressor->BeginDecompress();
        std::vector<uint8_t> unpacked;
        size_t position = 0;
        more = true;
        while (more) {
            uint32_t inputLength = static_cast<uint32_t>(std::min<size_t>(packed.size() - position, 77));
            const uint32_t given = inputLength;
            uint32_t outputLength = sizeof(area);
            more = compressor->DecompressStep(packed.data() + position, inputLength, area, outputLength);
            position += given - inputLength;
            unpacked.insert(unpacked.end(), area, area + outputLength);
            if (kind == 0) {
                more = position < packed.size();
            }
        }
        compressor->EndDecompress();
        EXPECT_EQ(unpacked, input) << kind;
    }
}

TEST(CompressorsTest, CopyStepNeverDropsBytes) {
    auto copy = CreateCompressor(0);
    const uint8_t input[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint8_t output[4];
    uint32_t inputLength = 6;
    uint32_t outputLength = 4;
    EXPECT_TRUE(copy->CompressStep(input + 4, inputLength, output, outputLength, true));
    EXPECT_EQ(outputLength, 4u);
    EXPECT_EQ(inputLength, 2u);  // two bytes still to come
}

TEST(CompressorsTest, AdaptiveChoice) {
    int32_t kind = -1;
    std::vector<uint8_t> zeros(65536, 0);
    std::vector<uint8_t> output(70000);
    const int32_t packed = AdaptiveCompress(zeros.data(), 65536, output.data(), 70000, 2, kind);
    EXPECT_EQ(kind, 1);
    EXPECT_GT(packed, 0);
    EXPECT_LT(packed, 2000);

    const std::vector<uint8_t> random = RandomBytes(65536);
    EXPECT_EQ(AdaptiveCompress(random.data(), 65536, output.data(), 70000, 2, kind), 65536);
    EXPECT_EQ(kind, 0);
    EXPECT_TRUE(std::equal(random.begin(), random.end(), output.begin()));

    const std::string letters(100, 'a');
    const int32_t small = AdaptiveCompress(reinterpret_cast<const uint8_t*>(letters.data()), 100, output.data(), 70000, 2, kind);
    EXPECT_EQ(kind, 1);
    uLongf expectedSize = 200;
    std::vector<uint8_t> expected(200);
    compress2(expected.data(), &expectedSize, reinterpret_cast<const Bytef*>(letters.data()), 100, Z_DEFAULT_COMPRESSION);
    ASSERT_EQ(small, static_cast<int32_t>(expectedSize));
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + small, output.begin()));
}

TEST(CompressorsTest, AdaptiveCompressNeverWritesBeyondTheOutput) {
    int32_t kind = -1;
    const std::vector<uint8_t> random = RandomBytes(65536);
    std::vector<uint8_t> output(1000);
    EXPECT_EQ(AdaptiveCompress(random.data(), 65536, output.data(), 1000, 2, kind), -1);
    std::vector<uint8_t> zeros(65536, 0);
    EXPECT_EQ(AdaptiveCompress(zeros.data(), 65536, output.data(), 10, 2, kind), -1);
    const std::string letters(100, 'a');
    EXPECT_EQ(AdaptiveCompress(reinterpret_cast<const uint8_t*>(letters.data()), 100, output.data(), 3, 2, kind), -1);
}
