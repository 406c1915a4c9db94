/*
 * Copies a reader into a writer through callbacks. The driving stream's Transfer calls back into
 * the pump, and the pump runs a Transfer of the other stream limited to the current piece.
 * m_buffer, m_position and m_bufferSize track that piece between the nested calls. Each attempt
 * brackets both streams with StartTransfer and EndTransfer, and Rollback calls RollbackTransfer on
 * both.
 */
#include "storage/catalog/StreamPumps.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/logging/AssertionHook.h"

namespace {

// A piece size as a transfer count; no real piece comes near the limit.
int64_t StreamPumpCount(uint64_t size) {
    // Caps a size above INT64_MAX at that value rather than letting it turn negative.
    return static_cast<int64_t>(std::min<uint64_t>(size, std::numeric_limits<int64_t>::max()));
}

}  // namespace

ReaderDrivenStreamPump::ReaderDrivenStreamPump(DataStreamPtr reader, DataStreamPtr writer)
    : m_reader(std::move(reader)), m_writer(std::move(writer)) {}

void ReaderDrivenStreamPump::Clear() {
    m_buffer = nullptr;
    m_position = nullptr;
    m_bufferSize = 0;
}

int64_t ReaderDrivenStreamPump::Transfer(OptionalByteCount size) {
    // Drops pointers that a failed attempt may have left behind, so a request that arrives before
    // any piece gets 0.
    Clear();
    m_reader->StartTransfer();
    m_writer->StartTransfer();
    const int64_t transfered = m_reader->Transfer(*this, size);
    QUINDLE_ASSERT(transfered <= size.GetValue(transfered));
    // Once the reader finishes, the writer must have consumed the last piece entirely.
    QUINDLE_ASSERT(m_position >= m_buffer);
    QUINDLE_ASSERT(static_cast<std::size_t>(m_position - m_buffer) == m_bufferSize);
    Clear();
    m_reader->EndTransfer();
    m_writer->EndTransfer();
    return transfered;
}

void ReaderDrivenStreamPump::Rollback() {
    Clear();
    m_reader->RollbackTransfer();
    m_writer->RollbackTransfer();
}

uint64_t ReaderDrivenStreamPump::OnDataTransfered(const uint8_t* data, uint64_t bufferSize) {
    m_buffer = data;
    m_position = data;
    m_bufferSize = bufferSize;
    // The writer is limited to exactly this piece and pulls it through OnNewDataRequested.
    const int64_t transfered = m_writer->Transfer(*this, StreamPumpCount(bufferSize));
    QUINDLE_ASSERT(transfered == static_cast<std::int64_t>(bufferSize));
    // A negative count becomes 0, which tells the reader that nothing was taken.
    return transfered < 0 ? 0 : static_cast<uint64_t>(transfered);
}

uint64_t ReaderDrivenStreamPump::OnNewDataRequested(uint8_t* buffer, uint64_t size) {
    // Outside an offered piece there is nothing to give, and 0 marks the end for the writer.
    if (m_bufferSize == 0) return 0;
    QUINDLE_ASSERT(m_buffer != nullptr);
    QUINDLE_ASSERT(m_position >= m_buffer);
    QUINDLE_ASSERT(static_cast<std::size_t>(m_position - m_buffer) <= m_bufferSize);
    const uint64_t left = m_bufferSize - static_cast<uint64_t>(m_position - m_buffer);
    // For a piece of 1000 bytes and requests of 512, this returns 512, then 488, then 0.
    const uint64_t k = std::min(size, left);
    if (k > 0) std::memcpy(buffer, m_position, k);
    m_position += k;
    return k;
}

WriterDrivenStreamPump::WriterDrivenStreamPump(DataStreamPtr reader, DataStreamPtr writer)
    : m_reader(std::move(reader)), m_writer(std::move(writer)) {}

void WriterDrivenStreamPump::Clear() {
    m_buffer = nullptr;
    m_bufferSize = 0;
    m_position = nullptr;
}

int64_t WriterDrivenStreamPump::Transfer(OptionalByteCount size) {
    Clear();
    m_reader->StartTransfer();
    m_writer->StartTransfer();
    const int64_t transfered = m_writer->Transfer(*this, size);
    QUINDLE_ASSERT(transfered <= size.GetValue(transfered));
    Clear();
    m_reader->EndTransfer();
    m_writer->EndTransfer();
    return transfered;
}

void WriterDrivenStreamPump::Rollback() {
    Clear();
    m_reader->RollbackTransfer();
    m_writer->RollbackTransfer();
}

uint64_t WriterDrivenStreamPump::OnNewDataRequested(uint8_t* buffer, uint64_t bufferSize) {
    m_buffer = buffer;
    m_bufferSize = bufferSize;
    m_position = buffer;
    // The reader pushes its data into this buffer through OnDataTransfered.
    const int64_t transferred = m_reader->Transfer(*this, StreamPumpCount(bufferSize));
    QUINDLE_ASSERT(transferred <= static_cast<std::int64_t>(bufferSize));
    // What the reader moved is what reached the buffer.
    return static_cast<uint64_t>(m_position - m_buffer);
}

uint64_t WriterDrivenStreamPump::OnDataTransfered(const uint8_t* data, uint64_t size) {
    QUINDLE_ASSERT(m_buffer != nullptr);
    QUINDLE_ASSERT(m_position >= m_buffer);
    QUINDLE_ASSERT(static_cast<std::size_t>(m_position - m_buffer) <= m_bufferSize);
    const uint64_t room = m_bufferSize - static_cast<uint64_t>(m_position - m_buffer);
    // For a buffer of 1024 and offers of 700 and then 500, this takes 700 and then 324. Returning
    // 324 tells the reader that only part of the second offer was accepted.
    const uint64_t k = std::min(size, room);
    if (k > 0) std::memcpy(m_position, data, k);
    m_position += k;
    return k;
}
