#include "core/util/ScopedTemporaryFile.h"

#include "core/util/TemporaryFiles.h"

ScopedTemporaryFile::ScopedTemporaryFile(const std::string& folder, const std::string& prefix)
    : m_path(GenerateTemporaryFileName(folder, prefix)) {}

ScopedTemporaryFile::~ScopedTemporaryFile() {
    if (m_owning && !m_path.empty()) {
        RemoveTemporaryFile(m_path);
    }
}
