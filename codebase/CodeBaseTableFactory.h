#pragma once

#include <memory>
#include <string>

#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseTable.h"
#include "codebase/engine/IFileSystem.h"

// The table source of one folder. Its tables reach their files through
// `fileSystem` (tests count or break the calls there).
class CodeBaseTableFactory {
public:
    explicit CodeBaseTableFactory(std::string folder, xbase::IFileSystem& fileSystem = xbase::DefaultFileSystem());
    virtual ~CodeBaseTableFactory() = default;

    const std::string& GetFolder() const { return m_folder; }
    // A new, unopened table of that name in the folder, bound to the
    // environment. Throws Exception (101) for a name that is not a plain
    // file name.
    virtual std::shared_ptr<CodeBaseTable> CreateTable(CodeBaseEnvironment& environment, const std::string& name) const;

private:
    std::string m_folder;
    xbase::IFileSystem& m_fileSystem;
};

// A table source over a folder with its own environment.
class CodeBaseDatabase : public CodeBaseTableFactory {
public:
    // Memory size of the environment, in bytes.
    static constexpr int64_t kMemorySize = 4 * 1048576;

    explicit CodeBaseDatabase(std::string folder);
    CodeBaseEnvironment& GetEnvironment() { return *m_environment; }
    using CodeBaseTableFactory::CreateTable;
    std::shared_ptr<CodeBaseTable> CreateTable(const std::string& name) { return CreateTable(*m_environment, name); }

private:
    std::unique_ptr<CodeBaseEnvironment> m_environment;
};
