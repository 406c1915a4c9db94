#include "core/util/CodecReadStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "core/util/BufferReadStream.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

SharedByteVector Text(size_t count) {
    auto bytes = std::make_shared<ByteVector>(count);
    std::mt19937 engine(7);
    const std::string words[] = {"slice ", "cabinet ", "register ", "node ", "chunk "};
    size_t i = 0;
    while (i < count) {
        const std::string& word = words[engine() % 5];
        for (char c : word) {
            if (i < count) {
                (*bytes)[i++] = static_cast<uint8_t>(c);
            }
        }
    }
    return bytes;
}

SharedByteVector ReadAll(IContentReadStream& stream, size_t pieceSize) {
    auto result = std::make_shared<ByteVector>();
    std::vector<uint8_t> piece(pieceSize);
    for (;;) {
        const ReadResult read = stream.Read(piece.data(), pieceSize);
        if (read.Type == ReadResult::End) {
            break;
        }
        EXPECT_EQ(read.Type, ReadResult::Data);
        result->insert(result->end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(read.Size));
    }
    return result;
}

SharedByteVector Compress(SharedByteVector source, int32_t kind, size_t workSize, size_t pieceSize,
                          int32_t* kindInUse = nullptr) {
    auto stream = MakeCompressingReadStream(std::make_unique<BufferReadStream>(source),
                                            CreatePooledBuffer(workSize), kind, kindInUse);
    return ReadAll(*stream, pieceSize);
}

SharedByteVector Decompress(SharedByteVector packed, int32_t kind, size_t workSize, size_t pieceSize) {
    auto stream = MakeDecompressingReadStream(std::make_unique<BufferReadStream>(packed), kind,
                                              CreatePooledBuffer(workSize));
    return ReadAll(*stream, pieceSize);
}

}  // namespace

TEST(CodecReadStreamTest, RoundTripsForReadsOfAnySize) {
    const SharedByteVector source = Text(300000);
    struct Case {
        int32_t kind;
        size_t workSize;
        size_t pieceSize;
    };
    const Case cases[] = {
        {CompressionKind::Gzip, 262144, 262144}, {CompressionKind::Gzip, 64, 1},
        {CompressionKind::Gzip, 1001, 4097},     {CompressionKind::Zlib, 512, 333},
        {CompressionKind::Copy, 100, 7},         {CompressionKind::Copy, 262144, 1 << 20},
    };
    for (const Case& c : cases) {
        const SharedByteVector packed = Compress(source, c.kind, c.workSize, c.pieceSize);
        if (c.kind != CompressionKind::Copy) {
            EXPECT_LT(packed->size(), source->size() / 2) << c.kind;
        }
        EXPECT_EQ(*Decompress(packed, c.kind, c.workSize, c.pieceSize), *source)
            << c.kind << " " << c.workSize << " " << c.pieceSize;
    }
}

TEST(CodecReadStreamTest, EmptySources) {
    auto empty = std::make_shared<ByteVector>();
    const SharedByteVector gzip = Compress(empty, CompressionKind::Gzip, 1024, 100);
    EXPECT_EQ(gzip->size(), 20u);
    EXPECT_TRUE(Decompress(gzip, CompressionKind::Gzip, 1024, 100)->empty());

    int32_t kindInUse = -7;
    EXPECT_TRUE(Compress(empty, CompressionKind::Automatic, 1024, 100, &kindInUse)->empty());
    EXPECT_EQ(kindInUse, -7);
}

TEST(CodecReadStreamTest, AutomaticKindReportsItsChoice) {
    int32_t kindInUse = -1;
    const SharedByteVector source = Text(100000);
    const SharedByteVector packed = Compress(source, CompressionKind::Automatic, 8192, 1000, &kindInUse);
    EXPECT_EQ(kindInUse, CompressionKind::Zlib);
    EXPECT_EQ(*Decompress(packed, CompressionKind::Zlib, 4096, 999), *source);
}

TEST(CodecReadStreamTest, SmallReadsAreServedFromHeldOutput) {
    const SharedByteVector source = Text(1000);
    auto stream = MakeCompressingReadStream(std::make_unique<BufferReadStream>(source), CreatePooledBuffer(4096),
                                            CompressionKind::Copy);
    uint8_t byte;
    for (size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(stream->Read(&byte, 1).Size, 1u);
        ASSERT_EQ(byte, (*source)[i]);
    }
    EXPECT_EQ(stream->Read(&byte, 1).Type, ReadResult::End);
    EXPECT_EQ(stream->Read(&byte, 1).Type, ReadResult::End);
}

TEST(CodecReadStreamTest, TruncatedOrCorruptDataFailsCleanly) {
    const SharedByteVector source = Text(50000);
    for (int32_t kind : {CompressionKind::Gzip, CompressionKind::Zlib}) {
        const SharedByteVector packed = Compress(source, kind, 4096, 4096);
        for (size_t cut : {size_t(0) + 1, packed->size() / 2, packed->size() - 1}) {
            auto truncated = std::make_shared<ByteVector>(packed->begin(), packed->begin() + static_cast<ptrdiff_t>(cut));
            EXPECT_THROW(Decompress(truncated, kind, 4096, 1000), CompressionException) << kind << " " << cut;
        }
        auto corrupt = std::make_shared<ByteVector>(*packed);
        for (size_t i = 10; i < corrupt->size(); i += 97) {
            (*corrupt)[i] ^= 0xA5;
        }
        EXPECT_THROW(Decompress(corrupt, kind, 4096, 1000), CompressionException) << kind;
    }
}

TEST(CodecReadStreamTest, WorkBufferIsLeasedForTheStreamsLife) {
    auto work = CreatePooledBuffer(1024);
    {
        auto stream = MakeDecompressingReadStream(std::make_unique<BufferReadStream>(std::make_shared<ByteVector>()),
                                                  CompressionKind::Gzip, work);
        EXPECT_TRUE(work->InUse());
        EXPECT_THROW(MakeCompressingReadStream(std::make_unique<BufferReadStream>(std::make_shared<ByteVector>()),
                                               work, CompressionKind::Gzip),
                     Exception);
    }
    EXPECT_FALSE(work->InUse());
    EXPECT_THROW(MakeDecompressingReadStream(std::make_unique<BufferReadStream>(std::make_shared<ByteVector>()), 3, work),
                 Exception);
    auto unknown = MakeCompressingReadStream(std::make_unique<BufferReadStream>(std::make_shared<ByteVector>()),
                                             CreatePooledBuffer(64), 3);
    uint8_t byte;
    EXPECT_THROW(unknown->Read(&byte, 1), Exception);
}

TEST(CodecReadStreamTest, TheGzipToolReadsOursAndWeReadItsOwn) {
    testsupport::TempFolder folder;
    const SharedByteVector source = Text(200000);
    const SharedByteVector packed = Compress(source, CompressionKind::Gzip, 262144, 262144);
    WriteTestFile(folder / "ours.gz", std::string(packed->begin(), packed->end()));
    ASSERT_EQ(std::system(("gzip -dc " + (folder / "ours.gz") + " > " + (folder / "ours")).c_str()), 0);
    EXPECT_EQ(testsupport::ReadTextFile(folder / "ours"), std::string(source->begin(), source->end()));

    WriteTestFile(folder / "theirs", std::string(source->begin(), source->end()));
    for (const char* level : {"-1", "-9"}) {
        ASSERT_EQ(std::system(("gzip -c " + std::string(level) + " " + (folder / "theirs") + " > " +
                               (folder / "theirs.gz")).c_str()),
                  0);
        const std::string theirs = testsupport::ReadTextFile(folder / "theirs.gz");
        auto theirsBytes = std::make_shared<ByteVector>(theirs.begin(), theirs.end());
        EXPECT_EQ(*Decompress(theirsBytes, CompressionKind::Gzip, 8192, 3000), *source) << level;
    }
}
