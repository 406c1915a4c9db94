#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "storage/catalog/CatalogNames.h"

// Gathers the damaged record ranges found while a register is committed,
// so that damage never silently replaces good remote slices and is
// reported per table at the end.
class IBackupRegisterCorruptionCollector {
public:
    using Range = std::pair<uint64_t, uint64_t>;  // first record, count
    virtual void Report(const std::string& tableName, const Range& range) = 0;
    virtual bool HasCorruption() const = 0;
    virtual void LogAll() const = 0;
    virtual ~IBackupRegisterCorruptionCollector() = default;
};

class BackupRegisterCorruptionCollector : public IBackupRegisterCorruptionCollector {
public:
    void Report(const std::string& tableName, const Range& range) override;
    bool HasCorruption() const override { return m_corruptionSeen; }
    // One Error record a table, in byte order of the names.
    void LogAll() const override;
    // The text LogAll writes for one table.
    static std::string DescribeTable(const std::string& tableName, const std::vector<Range>& ranges);

private:
    std::map<std::string, std::vector<Range>> m_ranges;
    bool m_corruptionSeen = false;
};

class MissingHeaderSliceBackupRegisterSynchronizationException : public BackupRegisterSynchronizationException {
public:
    explicit MissingHeaderSliceBackupRegisterSynchronizationException(const std::string& sliceName)
        : BackupRegisterSynchronizationException("Missing header slice before \"" + sliceName + "\"") {}
};

// Inside a handler: a NoConnectionException goes on unchanged (the retrying
// layers above want it), another standard exception becomes a
// BackupRegisterSynchronizationException with its text, anything else goes on.
[[noreturn]] void RethrowAsSynchronizationException();
