/*
 * Maps a table's component types to file suffixes and maps file suffixes back to component flags.
 * It also builds the file lists of one table from its name and flags. TableComponentFlagOfFileName
 * asks TableComponentSuffix for each type's suffix, so the suffix text is the only link between
 * the two numberings.
 */
#include "codebase/TableComponents.h"

#include "base/Exception.h"

std::string TableComponentSuffix(int32_t type) {
    // Type 1 gives "d", 2 gives "x" and 3 gives "e". Any other number, 0 included, leaves the
    // switch and reaches the throw.
    switch (type) {
        case 1: return "d";
        case 2: return "x";
        case 3: return "e";
        default: break;
    }
    ThrowSpecificException105(MessageStream() << "Unknown table component type: " << type);
}

std::string TableComponentSuffix(TableComponentType type) { return TableComponentSuffix(static_cast<int32_t>(type)); }

std::string TableComponentFileName(const std::string& table, TableComponentType type) {
    return table + "." + TableComponentSuffix(type);
}

int32_t TableComponentFlagOfFileName(const std::string& fileName) {
    // rfind takes the last dot, so "a.b.x" gives suffix "x" and flag 4. A name ending in "." gives
    // an empty suffix, which matches no type, so the result is 0.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) {
        return 0;
    }
    const std::string suffix = fileName.substr(dot + 1);
    if (suffix == TableComponentSuffix(TableComponentType::Data)) {
        return TableComponentDataFlag;
    }
    if (suffix == TableComponentSuffix(TableComponentType::Memo)) {
        return TableComponentMemoFlag;
    }
    if (suffix == TableComponentSuffix(TableComponentType::Index)) {
        return TableComponentIndexFlag;
    }
    return 0;
}

TableComponents::TableComponents(std::string name, int32_t policy, bool isTransient, int32_t flags)
    : modificationPolicy(policy), transient(isTransient), componentFlags(flags), tableName(std::move(name)) {
    // The three-character literal keeps the NUL byte in the set of rejected characters; without
    // the length argument the set would end before it.
    if (tableName.empty() || tableName == "." || tableName == ".." ||
        tableName.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        ThrowSpecificException105(MessageStream() << "Invalid table name \"" << tableName << "\"");
    }
    // Example: flags 8 set a bit outside 7 and throw. Flags 7 for table t give dataFiles {"t.e",
    // "t.d"} and indexFiles {"t.x"}.
    if ((flags & ~kAllTableComponentFlags) != 0) {
        ThrowSpecificException105(MessageStream() << "Invalid table component flags " << flags << " of table \""
                                                  << tableName << "\"");
    }
    if ((flags & TableComponentMemoFlag) != 0) {
        dataFiles.push_back(TableComponentFileName(tableName, TableComponentType::Memo));
    }
    if ((flags & TableComponentDataFlag) != 0) {
        dataFiles.push_back(TableComponentFileName(tableName, TableComponentType::Data));
    }
    if ((flags & TableComponentIndexFlag) != 0) {
        indexFiles.push_back(TableComponentFileName(tableName, TableComponentType::Index));
    }
}
