#pragma once

#include <string>

// A temporary file that is created at once and removed when the object
// ends, unless it was moved away meanwhile or ownership was released.
class ScopedTemporaryFile {
public:
    ScopedTemporaryFile(const std::string& folder, const std::string& prefix);
    ~ScopedTemporaryFile();
    ScopedTemporaryFile(const ScopedTemporaryFile&) = delete;
    ScopedTemporaryFile& operator=(const ScopedTemporaryFile&) = delete;

    // Empty when no file could be created.
    const std::string& GetPathText() const { return m_path; }
    // The file is no longer removed at the end.
    void Release() { m_owning = false; }

private:
    std::string m_path;
    bool m_owning = true;
};
