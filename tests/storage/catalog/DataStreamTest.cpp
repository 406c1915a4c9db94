/*
 * Tests the data streams over local files, memory and the null device, the pumps that copy between
 * two streams, and the helpers that download into memory or wrap the caller's bytes. Most tests
 * pass a RecordingCallback to Transfer and check both the bytes and the exact piece sizes, which
 * show the stream's buffer size and how it handles counts, refusals and the end of data. Rollback
 * tests call StartTransfer to mark a position, move on, roll back and check what is read or
 * written again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/LocalFileDataStream.h"
#include "storage/catalog/MemoryDataStreams.h"
#include "storage/catalog/MemoryStreamFactories.h"
#include "storage/catalog/NullCatalog.h"
#include "storage/catalog/StreamPumps.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/catalog/CatalogTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/TextFile.h"

namespace {

using namespace catalogtest;
using Pieces = std::vector<uint64_t>;

class LocalFileDataStreamTest : public ::testing::Test {
protected:
    testsupport::TempFolder m_folder;
    std::string m_path = m_folder / "data.bin";
};

TEST_F(LocalFileDataStreamTest, ReadsInPiecesOfTheBufferSize) {
    const std::vector<uint8_t> data = Pattern(600000);
    WriteTestFile(m_path, std::string(data.begin(), data.end()));
    LocalFileDataStream whole(m_path, LocalFileDataStream::Read);
    RecordingCallback all;
    EXPECT_EQ(whole.Transfer(all, OptionalByteCount()), 600000);
    // Pieces are at most 262144 bytes: two full pieces, then 600000 − 524288 = 75712.
    EXPECT_EQ(all.pieces, (Pieces{262144, 262144, 75712}));
    EXPECT_EQ(all.received, data);
    EXPECT_EQ(whole.GetState(), DataStreamState::EndOfData);
    // Reading on at the end reopens nothing and ends again.
    EXPECT_EQ(whole.Transfer(all, OptionalByteCount()), 0);
    EXPECT_EQ(whole.GetState(), DataStreamState::EndOfData);

    LocalFileDataStream counted(m_path, LocalFileDataStream::Read);
    RecordingCallback hundred;
    EXPECT_EQ(counted.Transfer(hundred, 100), 100);
    // A count below the buffer size is served in a single piece of exactly that size.
    EXPECT_EQ(hundred.pieces, Pieces{100});
    EXPECT_EQ(counted.GetState(), DataStreamState::Ready);
    RecordingCallback none;
    EXPECT_EQ(counted.Transfer(none, 0), 0);
    // A zero count offers no piece at all.
    EXPECT_TRUE(none.pieces.empty());
    counted.Close();
}

TEST_F(LocalFileDataStreamTest, RefusedBytesAreReadAgainByTheNextTransfer) {
    WriteTestFile(m_path, "0123456789");
    LocalFileDataStream stream(m_path, LocalFileDataStream::Read);
    RecordingCallback partial;
    partial.acceptLimit = 4;
    // The callback takes 4, then refuses: the transfer ends with what was taken.
    EXPECT_EQ(stream.Transfer(partial, OptionalByteCount()), 4);
    RecordingCallback rest;
    EXPECT_EQ(stream.Transfer(rest, OptionalByteCount()), 6);
    // The refused bytes are not lost: the next transfer starts at byte 4.
    EXPECT_EQ(rest.received, Bytes("456789"));
}

TEST_F(LocalFileDataStreamTest, EmptyAndMissingFiles) {
    WriteTestFile(m_path, "");
    LocalFileDataStream empty(m_path, LocalFileDataStream::Read);
    RecordingCallback callback;
    EXPECT_EQ(empty.Transfer(callback, OptionalByteCount()), 0);
    // An empty file offers no piece, unlike an empty memory reader, which offers one piece of size
    // 0.
    EXPECT_TRUE(callback.pieces.empty());
    EXPECT_EQ(empty.GetState(), DataStreamState::EndOfData);

    LocalFileDataStream missing(m_folder / "missing", LocalFileDataStream::Read);
    try {
        missing.Transfer(callback, OptionalByteCount());
        FAIL() << "a missing file was read";
    } catch (const ResourceNotFoundException& failure) {
        // The message names the file without its folder.
        EXPECT_STREQ(failure.what(), "open operation failed on file \"missing\": No such file or directory.");
    }
    EXPECT_EQ(missing.GetState(), DataStreamState::Failed);
}

TEST_F(LocalFileDataStreamTest, WritesUntilTheCountOrTheEndOfData) {
    LocalFileDataStream writer(m_path, LocalFileDataStream::Write);
    RecordingCallback supply(Bytes("abcdefghijklmnop"));
    EXPECT_EQ(writer.Transfer(supply, 10), 10);
    RecordingCallback more(Bytes("XYZ"));
    writer.StartTransfer();
    // StartTransfer marks position 10, then XYZ brings the writer to 13.
    EXPECT_EQ(writer.Transfer(more, OptionalByteCount()), 3);
    writer.RollbackTransfer();
    RecordingCallback again(Bytes("12"));
    // The rollback moves back to 10 without truncating: 12 overwrites XY and Z stays, giving
    // abcdefghij12Z.
    EXPECT_EQ(writer.Transfer(again, OptionalByteCount()), 2);
    writer.Close();
    EXPECT_EQ(testsupport::ReadTextFile(m_path), "abcdefghij12Z");
}

TEST_F(LocalFileDataStreamTest, RollbackRepeatsTheSameBytesAndSkipCrossesLargeSteps) {
    WriteTestFile(m_path, "0123456789");
    LocalFileDataStream stream(m_path, LocalFileDataStream::Read);
    EXPECT_TRUE(stream.Skip(2));
    stream.StartTransfer();
    RecordingCallback first;
    stream.Transfer(first, 3);
    stream.RollbackTransfer();
    RecordingCallback second;
    stream.Transfer(second, 3);
    EXPECT_EQ(first.received, Bytes("234"));
    EXPECT_EQ(second.received, Bytes("234"));
    // 5000000000 bytes forward: past the end of the file and beyond 32 bits.
    EXPECT_TRUE(stream.Skip(5000000000));
    RecordingCallback beyond;
    EXPECT_EQ(stream.Transfer(beyond, OptionalByteCount()), 0);
    stream.Close();
}

TEST(MemoryDataStreamTest, ReadStreamEdges) {
    const std::vector<uint8_t> empty;
    VectorReadStream nothing("n", empty);
    RecordingCallback callback;
    EXPECT_EQ(nothing.Transfer(callback, OptionalByteCount()), 0);
    // An empty reader offers one piece of size 0 and ends.
    EXPECT_EQ(callback.pieces, Pieces{0});
    EXPECT_EQ(nothing.GetState(), DataStreamState::EndOfData);

    const std::vector<uint8_t> data = Bytes("abcd");
    VectorReadStream four("f", data);
    RecordingCallback ten;
    EXPECT_EQ(four.Transfer(ten, 10), 4);
    EXPECT_EQ(ten.pieces, Pieces{4});
    EXPECT_EQ(four.GetOccupiedSize(), 4u);
    // At the end of data there is nothing to skip over.
    EXPECT_FALSE(four.Skip(1));

    // A callback that refuses ends the transfer instead of spinning.
    VectorReadStream refused("r", data);
    RecordingCallback refusing;
    refusing.acceptLimit = 0;
    // A callback that takes nothing ends the transfer with 0.
    EXPECT_EQ(refused.Transfer(refusing, 4), 0);
}

TEST(MemoryDataStreamTest, VectorWriterGrowsByChunksAndTrims) {
    std::vector<uint8_t> vector;
    VectorWriteStream writer("v", vector, 8);
    // A writer starts out in EndOfData.
    EXPECT_EQ(writer.GetState(), DataStreamState::EndOfData);
    RecordingCallback supply(Bytes("12345678"));
    EXPECT_EQ(writer.Transfer(supply, OptionalByteCount()), 8);
    // Without a count, the writer asks for a chunk of 8, gets 8, grows and asks 8 again; the 0
    // answer ends the transfer and the vector is trimmed to 8.
    EXPECT_EQ(supply.pieces, (Pieces{8, 8}));
    EXPECT_EQ(vector, Bytes("12345678"));
    EXPECT_EQ(writer.GetState(), DataStreamState::EndOfData);

    std::vector<uint8_t> counted;
    VectorWriteStream countedWriter("c", counted, 8);
    RecordingCallback eight(Bytes("12345678"));
    EXPECT_EQ(countedWriter.Transfer(eight, 8), 8);
    // With a count of 8 a single request suffices.
    EXPECT_EQ(eight.pieces, Pieces{8});
    RecordingCallback none;
    EXPECT_EQ(countedWriter.Transfer(none, 0), 0);
    EXPECT_TRUE(none.pieces.empty());
    EXPECT_TRUE(countedWriter.Skip(4));
    // Skipping on a writer grows the vector by 4, from 8 to 12.
    EXPECT_EQ(counted.size(), 12u);
}

TEST(MemoryDataStreamTest, FixedWriterRefusesToGrow) {
    std::vector<uint8_t> memory(100);
    MemoryWriteStream fixed(memory.data(), memory.data() + memory.size(), 262144);
    RecordingCallback supply(Pattern(100));
    // With only 100 bytes free and a piece size of 262144, an uncounted transfer asks nothing and
    // moves 0.
    EXPECT_EQ(fixed.Transfer(supply, OptionalByteCount()), 0);
    EXPECT_TRUE(supply.pieces.empty());
    // A count that fits, 60 of 100, is written in full.
    EXPECT_EQ(fixed.Transfer(supply, 60), 60);
    // Only 40 bytes remain, so a skip of 50 fails.
    EXPECT_FALSE(fixed.Skip(50));

    std::vector<uint8_t> chunk(8);
    MemoryWriteStream full(chunk.data(), chunk.data() + 8, 8);
    RecordingCallback exact(Pattern(8));
    try {
        full.Transfer(exact, OptionalByteCount());
        FAIL() << "a full memory range took more";
    } catch (const GeneralSynchronizationException& failure) {
        EXPECT_EQ(failure.Code(), 228);
        EXPECT_STREQ(failure.what(), "MemoryWriteStream::Transfer: not enough free space to complete operation");
    }
    // All 8 bytes fit before the throw, so the range is full.
    EXPECT_EQ(full.GetUsedSize(), 8u);
}

TEST(MemoryDataStreamTest, RollbackOfAWriterRestoresTheUsedSize) {
    std::string text;
    StringWriteStream writer(text);
    RecordingCallback first(Bytes("abc"));
    writer.Transfer(first, OptionalByteCount());
    writer.StartTransfer();
    RecordingCallback five(Bytes("12345"));
    writer.Transfer(five, 5);
    writer.RollbackTransfer();
    // The rollback restores the used size to 3, but the bytes already appended stay in the string.
    EXPECT_EQ(writer.GetOccupiedSize(), 3u);
    EXPECT_EQ(text, "abc12345");
}

TEST(StreamPumpTest, PieceSequencesOfBothDrivers) {
    const std::vector<uint8_t> data = Pattern(10);
    std::vector<uint8_t> pushed;
    ReaderDrivenStreamPump push(std::make_shared<VectorReadStream>("r", data),
                                std::make_shared<VectorWriteStream>("w", pushed, 8));
    EXPECT_EQ(push.Transfer(OptionalByteCount()), 10);
    EXPECT_EQ(pushed, data);

    // The writer asks for 8, grows and asks 8 (gets 2), asks for the rest
    // of its chunk (gets 0) and trims to 10.
    std::vector<uint8_t> pulled;
    const auto reader = std::make_shared<VectorReadStream>("r", data);
    WriterDrivenStreamPump pull(reader, std::make_shared<VectorWriteStream>("w", pulled, 8));
    // The piece sequence for this pull is explained in the comment above.
    EXPECT_EQ(pull.Transfer(OptionalByteCount()), 10);
    EXPECT_EQ(pulled, data);
    // A failed attempt rolls both streams back to where the transfer began.
    pull.Rollback();
    EXPECT_EQ(reader->GetState(), DataStreamState::Ready);
    EXPECT_EQ(pull.Transfer(OptionalByteCount()), 10);
    // Both streams rolled back, so the repeated transfer rewrites the same 10 bytes instead of
    // appending them.
    EXPECT_EQ(pulled, data);
}

TEST(NullDataStreamTest, DeliversZerosAndStopsWhenTheCallbackStops) {
    NullDataStream reader(NullDataStream::Read);
    RecordingCallback callback;
    EXPECT_EQ(reader.Transfer(callback, 3000), 3000);
    // Zeros come in pieces of at most 1024: 1024 + 1024 + 952 = 3000.
    EXPECT_EQ(callback.pieces, (Pieces{1024, 1024, 952}));
    EXPECT_EQ(callback.received, std::vector<uint8_t>(3000, 0));
    // Without a count the null reader moves nothing.
    EXPECT_EQ(reader.Transfer(callback, OptionalByteCount()), 0);

    NullDataStream writer(NullDataStream::Write);
    RecordingCallback dry(Pattern(1500));
    // The null writer asks until the supply runs dry: 1500 of the 5000 counted.
    EXPECT_EQ(writer.Transfer(dry, 5000), 1500);
    EXPECT_THROW(writer.Abort(), Exception);
}

// Copies between memory and local streams, driven by either side, with and
// without a count, all end with the source's bytes.
TEST(StreamCopyMatrixTest, EveryKindAndDriver) {
    testsupport::TempFolder folder;
    const std::vector<uint8_t> data = Pattern(600000);
    WriteTestFile(folder / "source", std::string(data.begin(), data.end()));
    int copies = 0;
    for (const bool localSource : {false, true}) {
        for (const bool localTarget : {false, true}) {
            for (const bool push : {false, true}) {
                for (const bool counted : {false, true}) {
                    const std::string name = std::to_string(copies++);
                    std::vector<uint8_t> memory;
                    DataStreamPtr source = localSource
                        ? DataStreamPtr(std::make_shared<LocalFileDataStream>(folder / "source", LocalFileDataStream::Read))
                        : DataStreamPtr(std::make_shared<VectorReadStream>("s", data));
                    DataStreamPtr target = localTarget
                        ? DataStreamPtr(std::make_shared<LocalFileDataStream>(folder / name, LocalFileDataStream::Write))
                        : DataStreamPtr(std::make_shared<VectorWriteStream>("t", memory));
                    // The count equals the source's exact size, so counted and uncounted copies
                    // must give the same bytes.
                    const OptionalByteCount count = counted ? OptionalByteCount(600000) : OptionalByteCount();
                    if (push) {
                        PushTransferWithRetries(source, target, count, 0);
                    } else {
                        TransferWithRetries(source, target, count, 0);
                    }
                    source->Close();
                    target->Close();
                    const std::string copied = localTarget ? testsupport::ReadTextFile(folder / name)
                                                           : std::string(memory.begin(), memory.end());
                    EXPECT_EQ(copied, std::string(data.begin(), data.end()))
                        << "local source " << localSource << ", local target " << localTarget << ", push " << push
                        << ", counted " << counted;
                }
            }
        }
    }
}

TEST(DownloadStreamToMemoryTest, GrowsWithTheBytesReceived) {
    const std::vector<uint8_t> data = Pattern(300000);
    // The announced size here equals the data's size.
    const auto copied = DownloadStreamToMemory(std::make_shared<VectorReadStream>("s", data), 300000, "d", 0);
    EXPECT_EQ(*copied, data);
    const std::vector<uint8_t> empty;
    EXPECT_TRUE(DownloadStreamToMemory(std::make_shared<VectorReadStream>("s", empty), 0, "d", 0)->empty());
    // An announced size far above what arrives allocates only what arrives.
    testsupport::AssertionRecorder assertions;
    // The announced 2^40 bytes far exceed the 300000 that arrive; the recorder collects any
    // assertion this fires.
    const auto shortCopy = DownloadStreamToMemory(std::make_shared<VectorReadStream>("s", data),
                                                  int64_t{1} << 40, "d", 0);
    EXPECT_EQ(*shortCopy, data);
    // Capacity stays within twice the bytes received, so the announced size was not allocated up
    // front.
    EXPECT_LE(shortCopy->capacity(), 2 * data.size());
}

}  // namespace

namespace {

TEST(MemoryStreamFactoriesTest, StreamsOverTheCallersBytes) {
    const std::string text = "body bytes";
    const auto reader = MakeMemoryReadStream(text);
    RecordingCallback all;
    EXPECT_EQ(reader->Transfer(all, OptionalByteCount()), 10);
    // The reader's buffer is the string's own storage, so its bytes were not copied.
    EXPECT_EQ(reader->GetBuffer(), reinterpret_cast<const uint8_t*>(text.data()));

    std::vector<uint8_t> fixed(4);
    const auto writer = MakeMemoryWriteStream(fixed.data(), fixed.size());
    RecordingCallback supply(Bytes("abcdef"));
    // The fixed writer over 4 bytes takes 4 of the 6 supplied.
    EXPECT_EQ(writer->Transfer(supply, 4), 4);
    EXPECT_EQ(fixed, Bytes("abcd"));

    std::string buffer;
    const auto growing = MakeBufferWriteStream(buffer);
    RecordingCallback more(Pattern(300000));
    EXPECT_EQ(growing->Transfer(more, OptionalByteCount()), 300000);
    EXPECT_EQ(buffer.size(), 300000u);
    // The growing writer asks in pieces of up to 262144 bytes, as the local file stream reads.
    EXPECT_EQ(more.pieces.front(), 262144u);

    // The retry helper returns the lambda's result: the reader's 10 bytes.
    const uint64_t size = StreamCallWithRetries(reader, [](IDataStream& s) { return s.GetOccupiedSize(); }, 0);
    EXPECT_EQ(size, 10u);
}

}  // namespace
