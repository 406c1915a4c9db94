#pragma once

#include <memory>

#include "codebase/TableStructureHistory.h"

// Opens (and where the class says so converts) every table of a CodeBase
// persistency object. Operations open their tables themselves when needed,
// but only Open converts files of older structures.
class ICodeBaseTableOpener {
public:
    // The history, when given, is consumed; classes that keep their own
    // history ignore it.
    virtual void Open(std::unique_ptr<TableStructureHistory> history) = 0;
    virtual ~ICodeBaseTableOpener() = default;
};
