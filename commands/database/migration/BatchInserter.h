#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <span>
#include <stdexcept>

#include "base/Exception.h"
#include "commands/database/migration/MigrationErrorCollector.h"

// Collects records into batches of N and writes each full batch with one
// multi-row insert. A batch whose insert fails as a whole is written again
// record by record, so only the records that fail on their own are errors.
//
// An optional follow-up step runs per record after its row was written (the
// reserved storage of an account node). In the bulk path its failure is that
// one record's error: the rows of the batch are already in, and falling back
// to single inserts would only turn them into duplicate-key errors. A bulk
// follow-up, when set, does the follow-ups of a whole written batch at once
// (one statement instead of one per record); when it fails, the follow-ups
// run again record by record, so only the records that fail on their own
// are errors.
template <typename T, std::size_t N>
class BatchInserter {
public:
    using BulkInserter = std::function<void(std::span<const T, N>)>;
    using ItemInserter = std::function<void(const T&)>;
    using BulkFollowUp = std::function<void(std::span<const T, N>)>;

    explicit BatchInserter(MigrationErrorCollector& collector) : m_collector(collector) {}
    BatchInserter(const BatchInserter&) = delete;
    BatchInserter& operator=(const BatchInserter&) = delete;

    void SetBulkInserter(BulkInserter inserter) { m_bulkInserter = std::move(inserter); }
    void SetItemInserter(ItemInserter inserter) { m_itemInserter = std::move(inserter); }
    void SetFollowUp(ItemInserter followUp) { m_followUp = std::move(followUp); }
    void SetBulkFollowUp(BulkFollowUp followUp) { m_bulkFollowUp = std::move(followUp); }

    // A full batch is written at once.
    void Add(const T& item) {
        if (m_count >= N) throw std::out_of_range("invalid array<T, N> subscript");
        m_items[m_count++] = item;
        if (m_count == N) InsertBulk();
    }

    void InsertBulk() {
        if (!m_bulkInserter) throw SpecificException<101>("Bulk inserter is not set");
        try {
            m_bulkInserter(std::span<const T, N>(m_items));
        } catch (const std::exception& error) {
            // A target that stores nothing more stores no single record either.
            if (IsTargetStorageFailure(error)) throw;
            m_collector.ReportWarning(error, "Bulk inserting failed. Trying to insert by item...");
            InsertByItem();
            return;
        }
        const std::size_t written = m_count;
        m_count = 0;
        if (!m_followUp) return;
        if (m_bulkFollowUp) {
            try {
                m_bulkFollowUp(std::span<const T, N>(m_items));
                return;
            } catch (const std::exception& error) {
                if (IsTargetStorageFailure(error)) throw;
                m_collector.ReportWarning(error, "Bulk follow-up failed. Trying it by item...");
            }
        }
        for (std::size_t i = 0; i < written; ++i) {
            try {
                m_followUp(m_items[i]);
            } catch (const std::exception& error) {
                m_collector.ReportError(error, m_items[i]);
            }
        }
    }

    // The records collected so far, one by one (the tail after the last
    // full batch, or a failed batch).
    void InsertByItem() {
        if (!m_itemInserter) throw SpecificException<101>("Item inserter is not set");
        const std::size_t collected = m_count;
        // Emptied first: a record that ends the migration leaves no batch
        // behind to be written twice.
        m_count = 0;
        for (std::size_t i = 0; i < collected; ++i) {
            try {
                m_itemInserter(m_items[i]);
                if (m_followUp) m_followUp(m_items[i]);
            } catch (const std::exception& error) {
                m_collector.ReportError(error, m_items[i]);
            }
        }
    }

    std::size_t Count() const { return m_count; }

private:
    MigrationErrorCollector& m_collector;
    std::array<T, N> m_items{};
    std::size_t m_count = 0;
    BulkInserter m_bulkInserter;
    ItemInserter m_itemInserter;
    ItemInserter m_followUp;
    BulkFollowUp m_bulkFollowUp;
};
