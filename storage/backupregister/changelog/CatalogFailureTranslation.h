#pragma once

#include <utility>

#include "core/util/SynchronizationException.h"
#include "storage/backupregister/changelog/ChangeLogExceptions.h"

namespace DbChangeLog {

// Runs a call and turns catalog failures into change-log failures: a name
// that already exists is a conflict (another writer got there first), any
// other catalog failure a plain change-log failure, each with its text.
template <typename Call>
auto TranslateCatalogFailures(Call&& call) -> decltype(call()) {
    try {
        return std::forward<Call>(call)();
    } catch (const TargetResourceAlreadyExistsException& error) {
        throw ConflictException(error.Message());
    } catch (const SynchronizationException& error) {
        throw Exception(error.Message());
    }
}

}  // namespace DbChangeLog
