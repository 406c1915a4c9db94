#include "model/PartnerCompanionRecords.h"

void MakeSpecifiedEmptyTime(OptionalValue<UnixTime>& time) { time = UnixTime::Epoch(); }
