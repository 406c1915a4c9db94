/*
 * Implements the sink of a listed copy. Transfer pulls pieces from the source callback into
 * m_gathered, checks them against the listed size and shows them to the observer. Flush hands each
 * full run, or the rest at EndTransfer, to the writer through a GatheredBytes callback.
 * StartTransfer marks the received count and RollbackTransfer returns to it, dropping the
 * unflushed bytes, so a retried pass counts again from the mark.
 */
#include "storage/catalog/ListedFileCopy.h"

#include <algorithm>
#include <cstring>

#include "core/util/SynchronizationException.h"

namespace {

// Hands a gathered run of bytes to a writer that asks for them.
class GatheredBytes : public ITransferCallback {
public:
    // Holds a reference, so the vector must outlive the object and stay unchanged while the writer
    // asks; Flush keeps both inside one call.
    explicit GatheredBytes(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    uint64_t OnDataTransfered(const uint8_t*, uint64_t) override { return 0; }
    uint64_t OnNewDataRequested(uint8_t* buffer, uint64_t size) override {
        // Never more than what remains, so a writer that asks past the end gets 0, which Done then
        // reports.
        const uint64_t given = std::min<uint64_t>(size, m_bytes.size() - m_offset);
        std::memcpy(buffer, m_bytes.data() + m_offset, size_t(given));
        m_offset += given;
        return given;
    }
    bool Done() const { return m_offset == m_bytes.size(); }

private:
    const std::vector<uint8_t>& m_bytes;
    uint64_t m_offset = 0;
};

}  // namespace

void ThrowLongerThanListed(const std::string& name, uint64_t listedSize) {
    throw GeneralSynchronizationException("Failed to download file : " + name + " brings more than the " +
                                              std::to_string(listedSize) + " bytes listed for it",
                                          223);
}

void ThrowShorterThanListed(const std::string& name, uint64_t received, uint64_t listedSize) {
    throw GeneralSynchronizationException("Failed to download file : " + name + " brings only " +
                                              std::to_string(received) + " of the " + std::to_string(listedSize) +
                                              " bytes listed for it",
                                          223);
}

ListedFileSink::ListedFileSink(std::string name, uint64_t listedSize, DataStreamPtr writer,
                               IListedCopyObserver* observer)
    : m_name(std::move(name)), m_listedSize(listedSize), m_writer(std::move(writer)), m_observer(observer) {}

void ListedFileSink::CheckWhole() const {
    if (m_received < m_listedSize) ThrowShorterThanListed(m_name, m_received, m_listedSize);
}

int64_t ListedFileSink::Transfer(ITransferCallback& callback, OptionalByteCount count) {
    // An unset count means no limit; a negative one is taken as 0, so the loop is skipped and 0 is
    // returned.
    const uint64_t wanted = count.IsSet() ? uint64_t(std::max<int64_t>(0, count.GetValue(0))) : UINT64_MAX;
    if (m_gathered.capacity() < kWriteBytes) m_gathered.reserve(kWriteBytes);
    uint64_t moved = 0;
    while (moved < wanted) {
        // Bytes reach the writer here only in full runs: 300 KiB pieces fill 900 KiB in three
        // turns, the fourth request is cut to 124 KiB, and the next turn flushes the full 1 MiB.
        if (m_gathered.size() == kWriteBytes) Flush();
        const uint64_t room = std::min<uint64_t>(kWriteBytes - m_gathered.size(), wanted - moved);
        const size_t start = m_gathered.size();
        m_gathered.resize(start + size_t(room));
        const uint64_t got = std::min(room, callback.OnNewDataRequested(m_gathered.data() + start, room));
        m_gathered.resize(start + size_t(got));
        if (got == 0) break;
        // Checked before the observer sees the piece or it is counted, so the observer never sees
        // bytes past the listed size.
        if (got > m_listedSize - m_received) ThrowLongerThanListed(m_name, m_listedSize);
        if (m_observer) m_observer->Take(m_gathered.data() + start, got);
        m_received += got;
        moved += got;
    }
    return int64_t(moved);
}

void ListedFileSink::StartTransfer() {
    m_mark = m_received;
    m_gathered.clear();
    if (m_observer) m_observer->MarkPass();
    m_writer->StartTransfer();
}

void ListedFileSink::RollbackTransfer() {
    m_received = m_mark;
    m_gathered.clear();
    if (m_observer) m_observer->RollbackPass();
    m_writer->RollbackTransfer();
}

void ListedFileSink::Flush() {
    if (m_gathered.empty()) return;
    GatheredBytes bytes(m_gathered);
    m_writer->Transfer(bytes, OptionalByteCount(int64_t(m_gathered.size())));
    if (!bytes.Done()) {
        throw GeneralSynchronizationException("Failed to write file : " + m_name + " took only part of a piece", 222);
    }
    m_gathered.clear();
}
