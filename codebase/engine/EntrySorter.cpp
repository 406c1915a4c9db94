#include "codebase/engine/EntrySorter.h"

#include <algorithm>
#include <cstring>

#include "codebase/engine/ByteOrder.h"

namespace xbase {

namespace {

constexpr size_t kEntrySorterMinimum = 64 * 1024;

}  // namespace

EntrySorter::EntrySorter(uint16_t keyLength, size_t budget, ScratchMaker scratch)
    : m_keyLength(keyLength),
      m_width(keyLength + 4u),
      m_capacity(std::max(budget, kEntrySorterMinimum) / (keyLength + 8u)),
      m_makeScratch(std::move(scratch)) {}

void EntrySorter::Add(std::string_view key, uint32_t recno) {
    if (m_buffer.size() / m_width >= m_capacity) {
        SpillRun();
    }
    const size_t at = m_buffer.size();
    m_buffer.resize(at + m_width);
    std::memcpy(m_buffer.data() + at, key.data(), m_keyLength);
    StoreBe32(m_buffer.data() + at + m_keyLength, recno);
}

void EntrySorter::SortBuffer() {
    const size_t n = m_buffer.size() / m_width;
    m_order.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_order[i] = static_cast<uint32_t>(i);
    }
    const uint8_t* base = m_buffer.data();
    const size_t width = m_width;
    std::sort(m_order.begin(), m_order.end(),
              [&](uint32_t a, uint32_t b) { return std::memcmp(base + a * width, base + b * width, width) < 0; });
}

void EntrySorter::SpillRun() {
    if (m_buffer.empty()) {
        return;
    }
    if (!m_scratch) {
        m_scratch = m_makeScratch();
    }
    SortBuffer();
    SequentialWriter writer(*m_scratch, m_scratchEnd);
    for (uint32_t i : m_order) {
        writer.Write(m_buffer.data() + i * m_width, m_width);
    }
    writer.Flush();
    m_runs.emplace_back(m_scratchEnd, writer.Offset());
    m_scratchEnd = writer.Offset();
    m_buffer.clear();
    m_order.clear();
}

bool EntrySorter::Before(size_t a, size_t b) const {
    return std::memcmp(Head(a), Head(b), m_width) < 0;
}

void EntrySorter::Finish() {
    if (m_runs.empty()) {
        // Everything fits: sorted in place.
        SortBuffer();
        m_orderPosition = 0;
        return;
    }
    SpillRun();
    m_merging = true;
    const size_t perRun = std::max<size_t>(4096, m_capacity * m_width / m_runs.size());
    m_heads.resize(m_runs.size() * m_width);
    for (size_t run = 0; run < m_runs.size(); ++run) {
        m_readers.push_back(std::make_unique<SequentialReader>(*m_scratch, m_runs[run].first, m_runs[run].second, perRun));
        if (m_readers[run]->Read(m_heads.data() + run * m_width, m_width)) {
            m_heap.push_back(run);
        }
    }
    const auto later = [&](size_t a, size_t b) { return Before(b, a); };
    std::make_heap(m_heap.begin(), m_heap.end(), later);
}

bool EntrySorter::Next(std::string& key, uint32_t& recno) {
    const uint8_t* entry = nullptr;
    if (!m_merging) {
        if (m_orderPosition == m_order.size()) {
            return false;
        }
        entry = m_buffer.data() + m_order[m_orderPosition++] * m_width;
        key.assign(reinterpret_cast<const char*>(entry), m_keyLength);
        recno = LoadBe32(entry + m_keyLength);
        return true;
    }
    if (m_heap.empty()) {
        return false;
    }
    const auto later = [&](size_t a, size_t b) { return Before(b, a); };
    std::pop_heap(m_heap.begin(), m_heap.end(), later);
    const size_t run = m_heap.back();
    entry = Head(run);
    key.assign(reinterpret_cast<const char*>(entry), m_keyLength);
    recno = LoadBe32(entry + m_keyLength);
    if (m_readers[run]->Read(m_heads.data() + run * m_width, m_width)) {
        std::push_heap(m_heap.begin(), m_heap.end(), later);
    } else {
        m_heap.pop_back();
    }
    return true;
}

}  // namespace xbase
