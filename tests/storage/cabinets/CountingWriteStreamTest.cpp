/*
 * Tests CountingWriteStream, which wraps a stream and reports to an IByteCounter the byte counts
 * that pass when the inner stream asks for data to write. RecordingCounter keeps each report in
 * order. PieceSource hands out its text in bounded pieces. StrayCaller keeps the wrapper's
 * callback so it can use it after the transfer has ended.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/logging/InternalLogicConsistencyException.h"
#include "storage/cabinets/CountingWriteStream.h"
#include "storage/catalog/MemoryDataStreams.h"
#include "storage/catalog/MemoryStreamFactories.h"

namespace {

class RecordingCounter : public IByteCounter {
public:
    void OnBytes(int64_t count) override { pieces.push_back(count); }
    std::vector<int64_t> pieces;
};

// Supplies the bytes of a text, at most `piece` at a time.
class PieceSource : public ITransferCallback {
public:
    PieceSource(std::string text, uint64_t piece) : m_text(std::move(text)), m_piece(piece) {}
    uint64_t OnDataTransfered(const uint8_t*, uint64_t size) override { return size; }
    uint64_t OnNewDataRequested(uint8_t* buffer, uint64_t size) override {
        // Each request gets the smallest of the size asked for, the piece limit and what is left,
        // so it gets 0 once the text is used up.
        const uint64_t n = std::min({size, m_piece, uint64_t(m_text.size() - m_offset)});
        std::memcpy(buffer, m_text.data() + m_offset, n);
        m_offset += n;
        return n;
    }

private:
    std::string m_text;
    uint64_t m_piece;
    size_t m_offset = 0;
};

TEST(CountingWriteStream, CountsWhatTheWriterTakes) {
    std::vector<uint8_t> target;
    RecordingCounter counter;
    CountingWriteStream stream(std::make_shared<VectorWriteStream>("t", target, 4), counter);
    PieceSource source("0123456789", 3);
    // Ten bytes offered three at a time reach the target whole, and the reported pieces add up to
    // 10.
    EXPECT_EQ(stream.Transfer(source, OptionalByteCount()), 10);
    EXPECT_EQ(std::string(target.begin(), target.end()), "0123456789");
    int64_t sum = 0;
    for (int64_t piece : counter.pieces) sum += piece;
    EXPECT_EQ(sum, 10);
    EXPECT_EQ(counter.pieces.back(), 0);  // the closing empty request is reported too
    EXPECT_EQ(stream.GetName(), "t");
}

TEST(CountingWriteStream, ReadPiecesAreNotCounted) {
    RecordingCounter counter;
    CountingWriteStream stream(MakeMemoryReadStream(std::string("abcdef")), counter);
    PieceSource sink("", 0);
    // Reading six bytes through the wrapper reports nothing to the counter.
    EXPECT_EQ(stream.Transfer(sink, OptionalByteCount()), 6);
    EXPECT_TRUE(counter.pieces.empty());
}

// A wrapped stream that calls back outside a transfer of the wrapper.
class StrayCaller : public MemoryReadStream {
public:
    StrayCaller() : MemoryReadStream(nullptr, nullptr) {}
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount) override {
        // Keeps the callback and returns at once, so it can still be called after Transfer has
        // returned.
        m_callback = &callback;
        return 0;
    }
    void CallLate() {
        uint8_t byte = 0;
        m_callback->OnNewDataRequested(&byte, 1);
    }

private:
    ITransferCallback* m_callback = nullptr;
};

TEST(CountingWriteStream, CallbackOutsideTransferIsALogicError) {
    RecordingCounter counter;
    auto inner = std::make_shared<StrayCaller>();
    CountingWriteStream stream(inner, counter);
    PieceSource source("x", 1);
    stream.Transfer(source, OptionalByteCount());
    try {
        // The late call reaches the wrapper's stub after its transfer ended, and the stub throws
        // code 102 instead of forwarding.
        inner->CallLate();
        FAIL() << "no exception";
    } catch (const InternalLogicConsistencyException& failure) {
        EXPECT_EQ(failure.Code(), 102);
        EXPECT_STREQ(failure.what(),
                     "`anonymous-namespace'::TransferCallbackStub::GetCallback: no actual callback found");
    }
    // The stray call adds nothing to the counter.
    EXPECT_TRUE(counter.pieces.empty());
}

}  // namespace
