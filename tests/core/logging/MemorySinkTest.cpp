#include <gtest/gtest.h>

#include <sstream>

#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"
#include "core/logging/MemoryLoggerCyclicBufferSink.h"

namespace {

std::string Dump(const MemoryLoggerCyclicBufferSink& sink) {
    std::ostringstream out;
    sink.Dump(out);
    return out.str();
}

TEST(MemorySinkTest, PiecesNeverSpanBlocksAndOversizedPiecesAreCut) {
    MemoryLoggerCyclicBufferSink sink(10, 16);
    EXPECT_EQ(Dump(sink), "");
    EXPECT_EQ(sink.Write("0123456789ABCDEFGHIJKLMNO", 25), 25);
    EXPECT_EQ(Dump(sink), "0123456789");
    sink.Write("abc", 3);  // does not fit the full block: starts the next
    sink.Write("defg", 4);
    EXPECT_EQ(Dump(sink), "0123456789abcdefg");
    EXPECT_EQ(sink.CurrentIndex(), 1u);
}

TEST(MemorySinkTest, AFullRingOverwritesTheOldestBlock) {
    MemoryLoggerCyclicBufferSink sink(10, 16);
    for (char c = 'a'; c < 'a' + 16; ++c) sink.Write(std::string(10, c).data(), 10);
    EXPECT_EQ(sink.FirstIndex(), 0u);
    EXPECT_EQ(sink.CurrentIndex(), 15u);
    sink.Write("q", 1);  // the 17th block reuses the first
    EXPECT_EQ(sink.CurrentIndex(), 0u);
    EXPECT_EQ(sink.FirstIndex(), 1u);
    const std::string dump = Dump(sink);
    EXPECT_EQ(dump.substr(0, 10), std::string(10, 'b'));
    EXPECT_EQ(dump.size(), 151u);
    EXPECT_EQ(dump.back(), 'q');
}

TEST(MemorySinkTest, BlocksAreEnumeratedInStorageOrderWithTheirFullSize) {
    MemoryLoggerCyclicBufferSink sink(10, 16);
    sink.Write("x", 1);
    std::unique_ptr<IMemorySinkBlockEnumerator> blocks = sink.EnumerateBlocks();
    MemorySinkBlock block;
    const char* previous = nullptr;
    int count = 0;
    while (blocks->Next(block)) {
        EXPECT_EQ(block.size, 10u);
        if (previous != nullptr) {
            EXPECT_EQ(block.start, previous + 10);
        }
        previous = block.start;
        ++count;
    }
    EXPECT_EQ(count, 16);
}

TEST(MemorySinkTest, TheLoggerRingKeepsLinesBelowTheThresholdAndReopensEmpty) {
    Logger logger;
    logger.SetClock([] { return platform::LocalDateTime{2019, 7, 15, 1, 2, 3, 0}; });
    logger.SetLevel(LogLevel::Warning);
    logger.OpenMemorySink(Fraction(16 * 1024, 1));
    logger.Log(LogLevel::Debug, "debug line");
    logger.OpenMemorySink(Fraction(160, 1));  // already open: keeps the ring and its lines
    logger.Log(LogLevel::Error, "error\nline");
    std::ostringstream ring;
    logger.DumpMemorySink(ring);
    const std::string text = ring.str();
    EXPECT_EQ(text.find("[2019-07-15 01:02:03] [D] ["), 0u);
    EXPECT_NE(text.find("] debug line\n[2019-07-15 01:02:03] [E] ["), std::string::npos);
    EXPECT_NE(text.find("] error line\n"), std::string::npos);

    logger.CloseMemorySink();
    std::ostringstream closed;
    logger.DumpMemorySink(closed);
    EXPECT_EQ(closed.str(), "");
    MemorySinkBlock block;
    EXPECT_FALSE(logger.EnumerateMemorySinkBlocks()->Next(block));

    logger.OpenMemorySink(Fraction(16 * 1024, 1));
    std::ostringstream reopened;
    logger.DumpMemorySink(reopened);
    EXPECT_EQ(reopened.str(), "");
}

TEST(MemorySinkTest, ALineLongerThanTheStreamBufferArrivesInPieces) {
    Logger logger;
    logger.OpenMemorySink(Fraction(16 * 5000, 1));
    const std::string text(6000, 'z');
    logger.Log(LogLevel::Error, text);
    std::ostringstream ring;
    logger.DumpMemorySink(ring);
    // The stream hands 4096 bytes first; the rest does not fit behind them
    // in the 5000-byte block and starts the next one.
    EXPECT_NE(ring.str().find(text), std::string::npos);
    size_t used = 0;
    std::unique_ptr<IMemorySinkBlockEnumerator> blocks = logger.EnumerateMemorySinkBlocks();
    MemorySinkBlock block;
    ASSERT_TRUE(blocks->Next(block));
    used = std::string(block.start, block.size).find('\0');
    EXPECT_EQ(used, 4096u);
}

}  // namespace
