#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

// An environment variable set (or, for no value, unset) for the life of
// the object, and then given back its earlier state.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The program's temporary folder for the life of the object: TMPDIR names
// it, and TMP and TEMP, which the program reads first, are unset.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const std::string& folder)
        : m_tmp("TMP", std::nullopt), m_temp("TEMP", std::nullopt), m_tmpdir("TMPDIR", folder) {}

private:
    ScopedVariable m_tmp;
    ScopedVariable m_temp;
    ScopedVariable m_tmpdir;
};

}  // namespace testsupport
