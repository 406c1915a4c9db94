#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Files that are written beside their targets first and put in place
// together only when every one was written: a failure on the way leaves
// every target as it was. A set not committed removes its staged files.
class StagedFiles {
public:
    StagedFiles() = default;
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes the text to a new file in the target's folder with the mode
    // (it is created with that mode, so a secret is never readable by
    // others, not even for a moment). Throws Exception 101 naming the target.
    void Stage(const std::string& target, const std::string& text, mode_t mode);
    // Renames every staged file over its target, in staging order.
    void Commit();

private:
    struct Entry {
        std::string staged;
        std::string target;
    };
    std::vector<Entry> m_entries;
};
