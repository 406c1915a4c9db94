#pragma once

#include <json/value.h>

#include "model/CabinetInfo.h"
#include "service/restore/RestoreRecords.h"

// Readers of the restore service's records. Each reads its members in a
// fixed order by the member rule: a missing member keeps its default, a
// failing one ends the reading with the key named. Flag sets read are
// added to the record's (a node stays user-selectable).
namespace CabinetInfoJson {
void Read(const Json::Value& json, CabinetInfo& info);
}
namespace ErrorInfoJson {
void Read(const Json::Value& json, RestoreManager::ErrorInfo& info);
}
namespace ErrorDetailsInfoJson {
void Read(const Json::Value& json, RestoreManager::ErrorDetailsInfo& info);
}
namespace NodeContentInfoJson {
void Read(const Json::Value& json, RestoreManager::NodeContentInfo& info);
}
namespace NodeJson {
void Read(const Json::Value& json, RestoreManager::Node& node);
}
namespace SliceInfoJson {
void Read(const Json::Value& json, RestoreManager::SliceInfo& info);
}
namespace TransientValuesJson {
void Read(const Json::Value& json, RestoreManager::TransientValues& values);
}
namespace SessionJson {
void Read(const Json::Value& json, RestoreManager::Session& session);
}
namespace NodeWithFirstSliceJson {
void Read(const Json::Value& json, RestoreManager::NodeWithFirstSlice& item);
}
namespace SliceWithPatchInfoJson {
void Read(const Json::Value& json, RestoreManager::SliceWithPatchInfo& item);
}

namespace JsonSerialization {
void ReadNodeMember(const Json::Value& json, const std::string& key, RestoreManager::Node& node);
void ReadNodeContentInfoMember(const Json::Value& json, const std::string& key,
                               RestoreManager::NodeContentInfo& info);
void ReadTransientValuesMember(const Json::Value& json, const std::string& key,
                               RestoreManager::TransientValues& values);
void ReadSliceInfoMember(const Json::Value& json, const std::string& key, RestoreManager::SliceInfo& info);
// Absent: an absent slice holding the defaults.
void ReadOptionalSliceInfoMember(const Json::Value& json, const std::string& key,
                                 OptionalValue<RestoreManager::SliceInfo>& info);
}  // namespace JsonSerialization
