#include "codebase/CodeBaseTableFactory.h"

CodeBaseTableFactory::CodeBaseTableFactory(std::string folder) : m_folder(std::move(folder)) {}

std::shared_ptr<CodeBaseTable> CodeBaseTableFactory::CreateTable(CodeBaseEnvironment& environment,
                                                                 const std::string& name) const {
    return std::make_shared<CodeBaseTable>(environment.GetContext(), m_folder, name);
}

CodeBaseDatabase::CodeBaseDatabase(std::string folder)
    : CodeBaseTableFactory(std::move(folder)), m_environment(CreateCodeBaseEnvironment(Fraction(kMemorySize, 1))) {}
