// The fourteen older structures of "partner" and their converters.
#include "persistency/codebase/PartnerPersistencyCodeBase.h"

std::unique_ptr<TableStructureHistory> BuildPartnerTableHistory(PartnerPersistencyCodeBaseToBeInherited& /*partners*/) {
    return std::make_unique<TableStructureHistory>();
}
