#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Reads a whole regular file of at most maxBytes. The open does not block,
// so a FIFO or device in a configuration file's place is refused at once
// instead of hanging the program or reading without end.
struct BoundedFileRead {
    enum class Outcome { Read, Missing, NotRegularFile, TooLarge, Failed };
    Outcome outcome = Outcome::Failed;
    int errnoValue = 0;

    bool Succeeded() const { return outcome == Outcome::Read; }
    // Why the read failed, for error texts ("it is not a regular file").
    std::string Describe(uint64_t maxBytes) const;
};

BoundedFileRead ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& content);

}  // namespace platform
