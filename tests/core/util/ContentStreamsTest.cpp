#include "core/util/ContentStreams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>
#include <thread>

#include "core/util/BufferReadStream.h"
#include "core/util/StreamDecorators.h"

namespace {

SharedByteVector Bytes(size_t count) {
    auto bytes = std::make_shared<ByteVector>(count);
    for (size_t i = 0; i < count; ++i) {
        (*bytes)[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

// Counts the reads that reach it.
class CountingStream : public IContentReadStream {
public:
    explicit CountingStream(SharedByteVector bytes) : m_inner(std::move(bytes)) {}
    ReadResult Read(void* buffer, uint64_t size) override {
        ++reads;
        return m_inner.Read(buffer, size);
    }
    int reads = 0;

private:
    BufferReadStream m_inner;
};

}  // namespace

TEST(BufferReadStreamTest, ChunksEndMarkAndReset) {
    BufferReadStream stream(Bytes(10));
    uint8_t buffer[4];
    const uint64_t expected[] = {4, 4, 2};
    for (uint64_t size : expected) {
        const ReadResult result = stream.Read(buffer, 4);
        EXPECT_EQ(result.Size, size);
        EXPECT_EQ(result.Type, ReadResult::Data);
    }
    ReadResult end = stream.Read(buffer, 4);
    EXPECT_EQ(end.Size, 0u);
    EXPECT_EQ(end.Type, ReadResult::End);

    BufferReadStream rewinding(Bytes(10));
    rewinding.Read(buffer, 4);
    EXPECT_EQ(rewinding.Mark(), 4u);
    while (rewinding.Read(buffer, 4).Type != ReadResult::End) {
    }
    EXPECT_EQ(rewinding.Reset(), 4u);
    ASSERT_EQ(rewinding.Read(buffer, 4).Size, 4u);
    EXPECT_EQ(buffer[0], (*Bytes(10))[4]);
    EXPECT_EQ(rewinding.Read(buffer, 0).Type, ReadResult::End);  // a request of nothing
}

TEST(BufferReadStreamTest, LaterGrowthOfTheVectorIsNotSeen) {
    auto bytes = Bytes(3);
    BufferReadStream stream(bytes);
    bytes->push_back(9);
    uint8_t buffer[8];
    EXPECT_EQ(stream.Read(buffer, 8).Size, 3u);
}

TEST(SkipByReadingTest, ResultsByStreamLength) {
    struct Case {
        size_t length;
        uint64_t skipped;
        int32_t type;
    };
    const Case cases[] = {
        {65536, 65536, ReadResult::End},
        {70000, 70000, ReadResult::Skipped},
        {200000, 100000, ReadResult::Skipped},
        {0, 0, ReadResult::End},
    };
    for (const Case& c : cases) {
        BufferReadStream stream(Bytes(c.length));
        const ReadResult result = SkipByReading(stream, 100000);
        EXPECT_EQ(result.Size, c.skipped) << c.length;
        EXPECT_EQ(result.Type, c.type) << c.length;
    }
    BufferReadStream stream(Bytes(5));
    EXPECT_EQ(SkipByReading(stream, 0).Type, ReadResult::None);
}

TEST(SkipByReadingTest, ManyThreadsSkipAtOnce) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            for (int round = 0; round < 20; ++round) {
                BufferReadStream stream(Bytes(100000));
                EXPECT_EQ(SkipByReading(stream, 90000).Size, 90000u);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

TEST(StreamDecoratorsTest, LimitedStreamStopsWithoutTouchingTheSource) {
    auto counting = std::make_shared<CountingStream>(Bytes(100));
    LimitedReadStream limited(counting, 5);
    uint8_t buffer[64];
    EXPECT_EQ(limited.Read(buffer, 64).Size, 5u);
    const int readsSoFar = counting->reads;
    EXPECT_EQ(limited.Read(buffer, 64).Type, ReadResult::End);
    EXPECT_EQ(counting->reads, readsSoFar);
}

TEST(StreamDecoratorsTest, Crc32IsDeliveredAtTheEnd) {
    auto bytes = std::make_shared<ByteVector>();
    const std::string check = "123456789";
    bytes->assign(check.begin(), check.end());
    uint32_t crc = 0xDEADBEEF;
    Crc32ReadStream stream(std::make_unique<BufferReadStream>(bytes), &crc);
    uint8_t buffer[4];
    while (stream.Read(buffer, 4).Type == ReadResult::Data) {
        if (crc != 0xDEADBEEF) {
            ADD_FAILURE() << "written before the end";
        }
    }
    EXPECT_EQ(crc, 0xCBF43926u);

    uint32_t empty = 0xDEADBEEF;
    Crc32ReadStream emptyStream(std::make_unique<BufferReadStream>(std::make_shared<ByteVector>()), &empty);
    emptyStream.Read(buffer, 4);
    EXPECT_EQ(empty, 0u);
}

TEST(StreamDecoratorsTest, MemoryBufferedStreamRewindsAndFreesItsWorkBuffer) {
    auto work = CreatePooledBuffer(7);
    auto source = Bytes(50);
    MemoryBufferedReadStream stream(std::make_unique<BufferReadStream>(source), work);
    EXPECT_FALSE(work->InUse());
    std::vector<uint8_t> all(64);
    EXPECT_EQ(stream.Mark(), 0u);
    EXPECT_EQ(stream.Read(all.data(), 64).Size, 50u);
    EXPECT_TRUE(std::equal(source->begin(), source->end(), all.begin()));
    stream.Reset();
    EXPECT_EQ(stream.Skip(45).Type, ReadResult::Skipped);
    EXPECT_EQ(stream.Read(all.data(), 64).Size, 5u);
}

TEST(ContentStreamsTest, ReadingIntoVectors) {
    BufferReadStream six(Bytes(6));
    ByteVector vector(2, 0xFF);
    EXPECT_EQ(ReadIntoVector(six, vector, 4, 10), 6u);
    ASSERT_EQ(vector.size(), 14u);
    EXPECT_EQ(vector[4], (*Bytes(6))[0]);
    EXPECT_EQ(vector[2], 0);
    EXPECT_EQ(vector[13], 0);

    BufferReadStream more(Bytes(3));
    EXPECT_EQ(ReadAppendToVector(more, vector, 2), 2u);
    EXPECT_EQ(vector.size(), 16u);

    const SharedByteVector whole = ReadStreamToBuffer(std::make_unique<BufferReadStream>(Bytes(3000000)));
    EXPECT_EQ(*whole, *Bytes(3000000));

    auto sink = std::make_shared<ByteVector>();
    ByteVectorWriteStream writer(sink);
    writer.Write("ab", 2);
    writer.Write("c", 1);
    writer.Close();
    EXPECT_EQ(std::string(sink->begin(), sink->end()), "abc");
}
