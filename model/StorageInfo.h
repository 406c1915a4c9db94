#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "model/RecordBasics.h"

// A storage: a group of storage nodes of a partner at a location.
struct StorageInfo {
    OptionalValue<int32_t> Id;
    NameText Name;
    OptionalValue<int32_t> PartnerId;
    OptionalValue<int32_t> LocationId;
    // Rule texts of the management service, carried unchanged.
    OptionalValue<std::string> NodeFullTrigger;
    OptionalValue<std::string> NodeEmptierTrigger;

    friend bool operator==(const StorageInfo&, const StorageInfo&) = default;
};

std::ostream& operator<<(std::ostream& stream, const StorageInfo& storage);
