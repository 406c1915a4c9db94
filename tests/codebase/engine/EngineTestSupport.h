#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codebase/engine/Table.h"
#include "tests/support/TempFolder.h"

namespace xbase::test {

// A temporary folder that also names the files of tables in it.
class TempFolder : public testsupport::TempFolder {
public:
    using testsupport::TempFolder::TempFolder;
    TableFiles Table(const std::string& name) const { return TableFiles::InFolder(Path().string(), name); }
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs a program with arguments (no shell); returns its standard output and
// passes its standard error on. exitCode receives the exit status.
std::string RunProgram(const std::vector<std::string>& arguments, int* exitCode = nullptr);

// A counted string as the table layer stores it in a 'C' field.
std::string Counted(const std::string& text, size_t width);

}  // namespace xbase::test
