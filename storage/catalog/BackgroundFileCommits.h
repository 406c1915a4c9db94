#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Finished files moved onto their final names on worker threads: each
// file's data is flushed, then it is renamed over the target, while the
// writer goes on with the next file. A file appears under its name only
// whole, as with a writer that commits before its Close returns; what
// changes is that the caller learns of a failed commit from Finish.
// At most `workers` files wait beside those being committed: Commit waits
// for room, so the data not yet on disk stays bounded.
class BackgroundFileCommits {
public:
    struct Failure {
        // The file's final path, and why it is not there.
        std::string target;
        std::string text;
    };

    explicit BackgroundFileCommits(size_t workers);
    // Commits what was handed over, then ends the workers.
    ~BackgroundFileCommits();
    BackgroundFileCommits(const BackgroundFileCommits&) = delete;
    BackgroundFileCommits& operator=(const BackgroundFileCommits&) = delete;

    // Takes over the closed temporary file: it is flushed and renamed over
    // the target, or removed when that fails. `shownTarget` is the path the
    // failure text names.
    void Commit(std::string temporary, std::string target, std::string shownTarget);
    // Waits until every file handed over is committed or has failed;
    // returns the failures since the last call, in the order they happened.
    std::vector<Failure> Finish();

private:
    struct Item {
        std::string temporary;
        std::string target;
        std::string shownTarget;
    };

    void Work();

    const size_t m_workers;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Item> m_queue;
    size_t m_busy = 0;
    size_t m_idle = 0;
    bool m_ending = false;
    std::vector<Failure> m_failures;
    std::vector<std::thread> m_threads;
};
