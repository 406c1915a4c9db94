/*
 * Fills the restore records from the service's JSON objects. Each Read takes one object and reads
 * its keys into the record in declaration order, with keys spelled as the members are. Enum values
 * are looked up in name tables, FileId and Metainfo go through the base64 readers, and flag sets
 * are merged into what the record already holds. Nested records are reached through the
 * JsonSerialization wrappers at the end, which hand a member's object to the nested record's Read;
 * NodeJson::Read, for instance, reaches NodeContentInfoJson::Read for Content. Reading writes into
 * the caller's record in place, so if a reader throws, the members read before it keep their new
 * values.
 */
#include "service/restore/RestoreRecordsJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"

using namespace JsonSerialization;
using namespace RestoreManager;

namespace {

// The named flags join those already set; a failing name leaves the set
// as it was.
template <typename E, std::size_t N>
void AddRestoreFlagsMember(const Json::Value& json, const std::string& key, const EnumNameMap& names,
                           EnumBitSet<E, N>& flags) {
    // Reading into a separate set and OR-ing the raw bits keeps the flags already set: a set
    // holding raw 0b001 that reads a member naming the 0b100 flag ends as 0b101.
    EnumBitSet<E, N> read;
    ReadFlagsMember(json, key, names, read);
    flags = EnumBitSet<E, N>::FromRaw(flags.ToRaw() | read.ToRaw());
}

// A null name reads as a name without a row: it asserts and gives the
// table's undefined value.
template <typename E>
void ReadRestoreEnumMember(const Json::Value& json, const std::string& key, const EnumNameMap& names, E& value) {
    // Session's PluginId, Status and Type and CabinetInfo's BlockType come through here; the node
    // and slice enums use ReadEnumMemberIfNotNull instead.
    ReadEnumMember(json, key, names, value);
}

}  // namespace

void CabinetInfoJson::Read(const Json::Value& json, CabinetInfo& info) {
    ReadOptionalIntMember(json, "Id", info.Id);
    ReadRestoreEnumMember(json, "BlockType", CabinetTypeNames(), info.BlockType);
    ReadOptionalNonEmptyStringMember(json, "Location", info.Location);
    ReadInt64Member(json, "Size", info.Size);
    ReadInt64Member(json, "Timestamp", info.Timestamp);
    AddRestoreFlagsMember(json, "Flags", CabinetFlagNames(), info.Flags);
    ReadOptionalIntMember(json, "SessionId", info.SessionId);
}

// Keys here start in lower case, following this record's members; the other records use
// capitalised keys.
void ErrorInfoJson::Read(const Json::Value& json, ErrorInfo& info) {
    ReadIntMember(json, "sessionId", info.sessionId);
    ReadInt64Member(json, "time", info.time);
    ReadIntMember(json, "code", info.code);
    ReadStringMember(json, "message", info.message);
    ReadStringMember(json, "file", info.file);
    ReadIntMember(json, "id", info.id);
    ReadIntMember(json, "count", info.count);
}

void ErrorDetailsInfoJson::Read(const Json::Value& json, ErrorDetailsInfo& info) {
    ReadIntMember(json, "GroupId", info.GroupId);
    ReadInt64Member(json, "Time", info.Time);
    ReadIntMember(json, "Plugin", info.Plugin);
    ReadStringMember(json, "Path", info.Path);
    ReadStringMember(json, "ErrorText", info.ErrorText);
    ReadIntMember(json, "NodeId", info.NodeId);
}

void NodeContentInfoJson::Read(const Json::Value& json, NodeContentInfo& info) {
    ReadOptionalBase64StringMember(json, "FileId", info.FileId);
    ReadNodePathMember(json, "FullPathToContent", info.FullPathToContent);
    ReadEnumMemberIfNotNull(json, "Type", NodeTypeNames(), info.Type);
}

void NodeJson::Read(const Json::Value& json, Node& node) {
    ReadIntMember(json, "NodeId", node.NodeId);
    ReadIntMember(json, "ParentId", node.ParentId);
    ReadIntMember(json, "SessionId", node.SessionId);
    ReadStringMember(json, "Name", node.Name);
    ReadNodePathMember(json, "FullPath", node.FullPath);
    ReadEnumMemberIfNotNull(json, "Type", NodeTypeNames(), node.Type);
    ReadInt64Member(json, "Size", node.Size);
    ReadInt64Member(json, "SizeAdjustment", node.SizeAdjustment);
    ReadUInt64Member(json, "CreationTime", node.CreationTime);
    ReadUInt64Member(json, "ModificationTime", node.ModificationTime);
    ReadIntMember(json, "Attributes", node.Attributes);
    ReadBoolMember(json, "Removed", node.Removed);
    // Metainfo, like NodeContentInfo's FileId, goes through a base64 reader; the other strings go
    // through the plain string reader.
    ReadBase64StringMember(json, "Metainfo", node.Metainfo);
    AddRestoreFlagsMember(json, "Flags", NodeFlagNames(), node.Flags);
    // This merge is what keeps the constructor's IsUserSelectable set, whatever flags the member
    // names.
    AddRestoreFlagsMember(json, "TransientFlags", NodeTransientFlagNames(), node.TransientFlags);
    ReadInt64Member(json, "ChangedSize", node.ChangedSize);
    ReadInt64Member(json, "ProcessedSize", node.ProcessedSize);
    ReadInt64Member(json, "SentSize", node.SentSize);
    ReadUInt64Member(json, "BackupStartTime", node.BackupStartTime);
    ReadUInt64Member(json, "BackupEndTime", node.BackupEndTime);
    ReadEnumMemberIfNotNull(json, "SlicerId", SlicerTypeNames(), node.SlicerId);
    ReadIntMember(json, "SliceCount", node.SliceCount);
    ReadNodeContentInfoMember(json, "Content", node.Content);
}

void SliceInfoJson::Read(const Json::Value& json, SliceInfo& info) {
    ReadIntMember(json, "NodeId", info.NodeId);
    ReadIntMember(json, "SessionId", info.SessionId);
    ReadIntMember(json, "Ordinal", info.Ordinal);
    ReadIntMember(json, "SliceSize", info.SliceSize);
    ReadIntMember(json, "Position", info.Position);
    ReadIntMember(json, "CabinetId", info.CabinetId);
    ReadInt64Member(json, "OffsetInCabinet", info.OffsetInCabinet);
    ReadEnumMemberIfNotNull(json, "CabinetType", CabinetTypeNames(), info.CabinetType);
    ReadEnumMemberIfNotNull(json, "ContentType", ContentTypeNames(), info.ContentType);
    ReadStringMember(json, "SliceHash", info.SliceHash);
    ReadIntMember(json, "EncryptionType", info.EncryptionType);
    ReadStringMember(json, "EncryptionKeyHash", info.EncryptionKeyHash);
    ReadIntMember(json, "Compression", info.Compression);
    // Sent as an unsigned number; the low 32 bits are the checksum.
    uint64_t crc = info.DataCrc;
    ReadUInt64Member(json, "DataCrc", crc);
    info.DataCrc = static_cast<uint32_t>(crc);
    ReadIntMember(json, "DataSize", info.DataSize);
    AddRestoreFlagsMember(json, "Flags", SliceFlagNames(), info.Flags);
}

void TransientValuesJson::Read(const Json::Value& json, TransientValues& values) {
    ReadInt64Member(json, "ToProcessCount", values.ToProcessCount);
    ReadInt64Member(json, "ToProcessSize", values.ToProcessSize);
    AddRestoreFlagsMember(json, "Flags", TransientValuesFlagNames(), values.Flags);
    ReadIntMember(json, "NodeErrorsCount", values.NodeErrorsCount);
    ReadIntMember(json, "MinorErrorsCount", values.MinorErrorsCount);
}

void SessionJson::Read(const Json::Value& json, Session& session) {
    // Id is optional, so a session read without one can stay apart from one whose Id is 0.
    ReadOptionalIntMember(json, "Id", session.Id);
    // E is deduced as uint32_t here, so the name table's value lands in a plain number.
    ReadRestoreEnumMember(json, "PluginId", PluginNames(), session.PluginId);
    ReadInt64Member(json, "StartTime", session.StartTime);
    ReadInt64Member(json, "EndTime", session.EndTime);
    ReadInt64Member(json, "SelectedSize", session.SelectedSize);
    ReadInt64Member(json, "SelectedCount", session.SelectedCount);
    ReadInt64Member(json, "ChangedSize", session.ChangedSize);
    ReadInt64Member(json, "ChangedCount", session.ChangedCount);
    ReadInt64Member(json, "ProcessedSize", session.ProcessedSize);
    ReadInt64Member(json, "ProcessedCount", session.ProcessedCount);
    ReadInt64Member(json, "SentSize", session.SentSize);
    ReadIntMember(json, "ErrorsCount", session.ErrorsCount);
    ReadRestoreEnumMember(json, "Status", SessionStatusNames(), session.Status);
    ReadRestoreEnumMember(json, "Type", SessionTypeNames(), session.Type);
    ReadInt64Member(json, "LicenceItemsCount", session.LicenceItemsCount);
    ReadInt64Member(json, "RemovedFilesCount", session.RemovedFilesCount);
    AddRestoreFlagsMember(json, "Flags", SessionFlagNames(), session.Flags);
    // The nested object goes to TransientValuesJson::Read, whose Flags merge the same way.
    ReadTransientValuesMember(json, "TransientValues", session.TransientValues);
    ReadOptionalStringMember(json, "BuildVersion", session.BuildVersion);
}

void NodeWithFirstSliceJson::Read(const Json::Value& json, NodeWithFirstSlice& item) {
    // NodeInfo goes through NodeJson::Read, so the node's flags merge into those its Node
    // constructor set.
    ReadNodeMember(json, "NodeInfo", item.NodeInfo);
    ReadOptionalSliceInfoMember(json, "FirstSliceInfo", item.FirstSliceInfo);
}

void SliceWithPatchInfoJson::Read(const Json::Value& json, SliceWithPatchInfo& item) {
    ReadSliceInfoMember(json, "Slice", item.Slice);
    // Patch uses the same optional reader as FirstSliceInfo; Slice itself goes through the plain
    // one.
    ReadOptionalSliceInfoMember(json, "Patch", item.Patch);
}

namespace JsonSerialization {

// Each wrapper captures the target record by reference; ReadMemberWith passes the member's object
// to the lambda, which reads it in place.
void ReadNodeMember(const Json::Value& json, const std::string& key, Node& node) {
    ReadMemberWith(json, key, [&](const Json::Value& member) { NodeJson::Read(member, node); });
}

void ReadNodeContentInfoMember(const Json::Value& json, const std::string& key, NodeContentInfo& info) {
    ReadMemberWith(json, key, [&](const Json::Value& member) { NodeContentInfoJson::Read(member, info); });
}

void ReadTransientValuesMember(const Json::Value& json, const std::string& key, TransientValues& values) {
    ReadMemberWith(json, key, [&](const Json::Value& member) { TransientValuesJson::Read(member, values); });
}

void ReadSliceInfoMember(const Json::Value& json, const std::string& key, SliceInfo& info) {
    ReadMemberWith(json, key, [&](const Json::Value& member) { SliceInfoJson::Read(member, info); });
}

void ReadOptionalSliceInfoMember(const Json::Value& json, const std::string& key, OptionalValue<SliceInfo>& info) {
    // ReadOptionalMemberWith gets the optional record and SliceInfoJson::Read to fill it with.
    ReadOptionalMemberWith(json, key, info, &SliceInfoJson::Read);
}

}  // namespace JsonSerialization
