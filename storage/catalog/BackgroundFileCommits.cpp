#include "storage/catalog/BackgroundFileCommits.h"

#include <algorithm>
#include <exception>

#include "core/util/FileSystemHelper.h"
#include "storage/catalog/LocalCatalogGuard.h"

BackgroundFileCommits::BackgroundFileCommits(size_t workers) : m_workers(std::max<size_t>(workers, 1)) {}

BackgroundFileCommits::~BackgroundFileCommits() {
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

void BackgroundFileCommits::Commit(std::string temporary, std::string target, std::string shownTarget) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.size() < m_workers; });
    // A worker is started only when none is waiting for work.
    if (m_idle == 0 && m_threads.size() < m_workers) m_threads.emplace_back([this] { Work(); });
    m_queue.push_back(Item{std::move(temporary), std::move(target), std::move(shownTarget)});
    lock.unlock();
    m_changed.notify_all();
}

std::vector<BackgroundFileCommits::Failure> BackgroundFileCommits::Finish() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
    std::vector<Failure> failures;
    failures.swap(m_failures);
    return failures;
}

void BackgroundFileCommits::Work() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        ++m_idle;
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_ending; });
        --m_idle;
        // What was handed over is committed even when the owner is ending:
        // those files are whole.
        if (m_queue.empty()) return;
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_busy;
        lock.unlock();
        m_changed.notify_all();
        std::string failure;
        try {
            // The data reaches the disk before the rename; the folder's own
            // flush is skipped: a rename lost to a power cut only means the
            // file is fetched again.
            LocalCatalogGuard::Run("Unable to create file", 222, item.shownTarget, [&] {
                FileSystemHelper::ReplaceFile(item.target, item.temporary,
                                              FileSystemHelper::ReplaceDurability::NameMayLag);
            });
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "Unable to create file \"" + item.shownTarget + "\"";
        }
        if (!failure.empty()) {
            try {
                if (FileSystemHelper::Exists(item.temporary)) FileSystemHelper::Remove(item.temporary);
            } catch (...) {
                // The next run's scan removes what is left.
            }
        }
        lock.lock();
        if (!failure.empty()) m_failures.push_back(Failure{item.target, failure});
        --m_busy;
        m_changed.notify_all();
    }
}
