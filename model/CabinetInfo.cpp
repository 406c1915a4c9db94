#include "model/CabinetInfo.h"

#include "model/RecordPrinter.h"

CabinetInfo CabinetInfo::WithFlag(CabinetFlags::Enum position, bool value) const {
    CabinetInfo copy(*this);
    copy.Flags.Set(position, value);
    return copy;
}

bool IsSameStoredCabinet(const CabinetInfo& a, const CabinetInfo& b) {
    return a.Id == b.Id && a.BlockType == b.BlockType && a.Size == b.Size &&
           a.Timestamp == b.Timestamp && a.IsDefragmented() == b.IsDefragmented();
}

std::ostream& operator<<(std::ostream& stream, const CabinetInfo& cabinet) {
    RecordPrinter(stream, "CabinetInfo")
        .Field("Id", cabinet.Id)
        .Field("BlockType", cabinet.BlockType)
        .Field("Location", cabinet.Location)
        .Field("Size", cabinet.Size)
        .Field("Timestamp", cabinet.Timestamp)
        .Field("Flags", cabinet.Flags)
        .Field("SessionId", cabinet.SessionId);
    return stream;
}
