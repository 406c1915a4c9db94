#pragma once

#include <cstdint>
#include <ostream>

#include "model/RecordBasics.h"
#include "model/StatisticsEnumerations.h"

// Positions of a cabinet's state flags.
namespace CabinetFlags {
enum Enum : int32_t {
    Undefined = -1,
    // Held in its defragmented form (file name ends in "_d").
    Defragmented = 0,
    CreatedInSeedingMode = 1,
    Present = 2,
    DefragmentationRequested = 3,
    ToBeCleaned = 4,
    NotCleanedEverywhere = 5,
    Count = 6,
};
}  // namespace CabinetFlags

using CabinetFlagSet = EnumBitSet<CabinetFlags::Enum, CabinetFlags::Count>;

// What the program knows about one cabinet.
struct CabinetInfo {
    // Id takes the argument's presence and, when present, its value.
    explicit CabinetInfo(const OptionalValue<int32_t>& id = OptionalValue<int32_t>())
        : Id(id.IsPresent() ? id : OptionalValue<int32_t>()) {}

    // A copy in which `position` holds `value`; throws std::out_of_range
    // outside the six positions.
    CabinetInfo WithFlag(CabinetFlags::Enum position, bool value) const;
    CabinetInfo AsDefragmented() const { return WithFlag(CabinetFlags::Defragmented, true); }

    bool IsDefragmented() const { return Flags.Test(CabinetFlags::Defragmented); }
    bool IsCreatedInSeedingMode() const { return Flags.Test(CabinetFlags::CreatedInSeedingMode); }
    bool IsDefragmentationRequested() const {
        return Flags.Test(CabinetFlags::DefragmentationRequested);
    }

    // Positive in stored cabinets.
    OptionalValue<int32_t> Id;
    BlockType::Enum BlockType = BlockType::Undefined;
    // The storage location that holds the cabinet.
    NameText Location;
    int64_t Size = 0;
    // Seconds since 1970-01-01 UTC; 0 means none.
    int64_t Timestamp = 0;
    CabinetFlagSet Flags;
    // The backup session the cabinet belongs to.
    OptionalValue<int32_t> SessionId;

    friend bool operator==(const CabinetInfo&, const CabinetInfo&) = default;
};

// True when both describe the same stored cabinet: equal Id (presence and
// value), BlockType, Size, Timestamp and Defragmented flag.
bool IsSameStoredCabinet(const CabinetInfo& a, const CabinetInfo& b);

std::ostream& operator<<(std::ostream& stream, const CabinetInfo& cabinet);
