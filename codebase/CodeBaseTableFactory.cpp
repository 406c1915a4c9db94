/*
 * Builds the tables of one folder: CreateTable binds each new table to the caller's environment,
 * the folder and the file system, and CodeBaseDatabase also owns an environment of its own.
 */
#include "codebase/CodeBaseTableFactory.h"

CodeBaseTableFactory::CodeBaseTableFactory(std::string folder, xbase::IFileSystem& fileSystem)
    : m_folder(std::move(folder)), m_fileSystem(fileSystem) {}

std::shared_ptr<CodeBaseTable> CodeBaseTableFactory::CreateTable(CodeBaseEnvironment& environment,
                                                                 const std::string& name) const {
    return std::make_shared<CodeBaseTable>(environment.GetContext(), m_folder, name, m_fileSystem);
}

// Only the folder is passed on, so the base class uses its default file system; the environment
// gets kMemorySize as its memory fraction.
CodeBaseDatabase::CodeBaseDatabase(std::string folder)
    : CodeBaseTableFactory(std::move(folder)), m_environment(CreateCodeBaseEnvironment(Fraction(kMemorySize, 1))) {}
