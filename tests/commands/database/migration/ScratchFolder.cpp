/*
 * Creates a unique folder with mkdtemp, preferring /dev/shm when it is a directory and retrying
 * under the system temp directory if that creation fails. The destructor deletes the whole tree
 * and ignores errors.
 */
#include "tests/commands/database/migration/ScratchFolder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace migrationtest {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    std::error_code error;
    const fs::path memory = "/dev/shm";
    const fs::path parent = fs::is_directory(memory, error) ? memory : fs::temp_directory_path();
    std::string pattern = (parent / "quindle-migration-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        pattern = (fs::temp_directory_path() / "quindle-migration-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
    }
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Errors are swallowed so that a destructor never throws.
    fs::remove_all(m_path, ignored);
}

}  // namespace migrationtest
