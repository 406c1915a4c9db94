#pragma once

// The flushes a test program really asks of the kernel. A program that
// links this library has its own fsync and fdatasync in front of the C
// library's (a definition in the program wins over one in a shared
// library): each passes the call on to the kernel unchanged and, while a
// recorder lives, notes the call and the path its descriptor names at that
// moment. So a test sees the flush itself, below every hook and file-system
// double of the product: a flush that a hook reports but that never
// reaches the kernel is missing here.
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct FlushCall {
    std::string call;  // "fsync" or "fdatasync"
    std::string path;  // what the descriptor named when it was flushed
    bool succeeded = false;
};

class FlushRecorder {
public:
    FlushRecorder();
    ~FlushRecorder();
    FlushRecorder(const FlushRecorder&) = delete;
    FlushRecorder& operator=(const FlushRecorder&) = delete;

    std::vector<FlushCall> Calls() const;
    // The paths of the flushes that succeeded, in order.
    std::vector<std::string> FlushedPaths() const;
    void Clear();
    // Called on the flushing thread with the path, before each flush goes
    // to the kernel, while this recorder lives: a test may hold a flush
    // there (no lock of the recorder's is held) to order threads by it.
    void BeforeEachFlush(std::function<void(const std::string& path)> hook);
};

}  // namespace testsupport
