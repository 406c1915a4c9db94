#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Two numberings of a table's files that must not be mixed up: a component
// type picks one file's suffix, while component flags say which files a
// table consists of.

// Component types, the argument of TableComponentSuffix.
enum class TableComponentType : int32_t { Data = 1, Index = 2, Memo = 3 };

// Component flags, combined with |.
enum TableComponentFlag : int32_t {
    TableComponentDataFlag = 1,
    TableComponentMemoFlag = 2,
    TableComponentIndexFlag = 4,
};
constexpr int32_t kAllTableComponentFlags = TableComponentDataFlag | TableComponentMemoFlag | TableComponentIndexFlag;

// "d" (data), "x" (index), "e" (memo); another type throws
// SpecificException<105> "Unknown table component type: " and the number.
std::string TableComponentSuffix(int32_t type);
std::string TableComponentSuffix(TableComponentType type);

// table + "." + the type's suffix.
std::string TableComponentFileName(const std::string& table, TableComponentType type);

// The component flag of a file name by the text after its last "."
// (case-sensitive); 0 when the name has no component suffix.
int32_t TableComponentFlagOfFileName(const std::string& fileName);

// The files that make up one table, as the commands hand them to the
// component synchronizer.
struct TableComponents {
    // How the synchronizer may change the component (0 forbids changes,
    // 3 rewrites it completely).
    int32_t modificationPolicy = 0;
    // The table may be thrown away instead of being restored.
    bool transient = false;
    // TableComponentFlag bits.
    int32_t componentFlags = 0;
    // The memo file first when the table has one, then the data file.
    std::vector<std::string> dataFiles;
    std::vector<std::string> indexFiles;
    std::string tableName;

    TableComponents() = default;
    // Fills the file lists from the flags. A name that is empty, ".", ".." or
    // holds a path separator, and flags outside the three bits, throw
    // SpecificException<105>.
    TableComponents(std::string name, int32_t modificationPolicy, bool transient, int32_t flags);
};
