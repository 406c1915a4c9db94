/*
 * Plain data records for what the restore service reports about a device's backups: sessions,
 * their nodes, slices, errors and error details. RestoreRecordsJson fills them from the service's
 * JSON, record by record, with nested ones (a node's Content, a session's TransientValues, the
 * slice pairs) read through their own readers. Every member has an in-class default, so a record
 * is usable before or without reading.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/logging/OptionalValue.h"
#include "model/ItemPath.h"
#include "service/restore/RestoreEnumerations.h"

// What a restore service tells about one device's backups. Cabinets use
// the model's CabinetInfo.
namespace RestoreManager {


struct ErrorInfo {
    int32_t sessionId = 0;
    int64_t time = 0;
    int32_t code = 0;
    std::string message;
    std::string file;
    int32_t id = 0;
    int32_t count = 0;
};

struct ErrorDetailsInfo {
    int32_t GroupId = 0;
    int64_t Time = 0;
    // The data source's number, not its name.
    int32_t Plugin = 0;
    std::string Path;
    std::string ErrorText;
    int32_t NodeId = 0;
};

struct NodeContentInfo {
    OptionalValue<std::string> FileId;
    NodePath FullPathToContent;
    NodeType::Enum Type = NodeType::Undefined;
};

struct Node {
    // Readers only ever add to this set, so no JSON value can clear IsUserSelectable; only code
    // that edits TransientFlags after reading can.
    Node() { TransientFlags.Set(NodeTransientFlag::IsUserSelectable); }

    int32_t NodeId = 0;
    int32_t ParentId = 0;
    int32_t SessionId = 0;
    std::string Name;
    NodePath FullPath;
    NodeType::Enum Type = NodeType::Undefined;
    int64_t Size = 0;
    int64_t SizeAdjustment = 0;
    uint64_t CreationTime = 0;
    uint64_t ModificationTime = 0;
    int32_t Attributes = 0;
    bool Removed = false;
    std::string Metainfo;
    NodeFlags Flags;
    // Every node starts user-selectable; read flags are added to it.
    NodeTransientFlags TransientFlags;
    int64_t ChangedSize = 0;
    int64_t ProcessedSize = 0;
    int64_t SentSize = 0;
    uint64_t BackupStartTime = 0;
    uint64_t BackupEndTime = 0;
    SlicerType::Enum SlicerId = SlicerType::Undefined;
    int32_t SliceCount = 0;
    NodeContentInfo Content;
};

struct SliceInfo {
    int32_t NodeId = 0;
    int32_t SessionId = 0;
    int32_t Ordinal = 0;
    // Unlike the other records, most numbers here default to -1, not 0; code that checks whether a
    // value is still at its default must compare with -1.
    int32_t SliceSize = -1;
    int32_t Position = -1;
    int32_t CabinetId = -1;
    int64_t OffsetInCabinet = -1;
    CabinetType::Enum CabinetType = CabinetType::Undefined;
    ContentType::Enum ContentType = ContentType::Undefined;
    std::string SliceHash;
    int32_t EncryptionType = -1;
    std::string EncryptionKeyHash;
    int32_t Compression = -1;
    // Kept to 32 bits; the reader narrows the service's wider number into it.
    uint32_t DataCrc = 0;
    int32_t DataSize = -1;
    SliceFlags Flags;
};

struct TransientValues {
    int64_t ToProcessCount = 0;
    int64_t ToProcessSize = 0;
    TransientValuesFlags Flags;
    int32_t NodeErrorsCount = 0;
    int32_t MinorErrorsCount = 0;
};

struct Session {
    OptionalValue<int32_t> Id;
    // A plain number, not Plugin::Enum, yet it is read by name through PluginNames like the enums
    // around it.
    uint32_t PluginId = Plugin::Undefined;
    int64_t StartTime = 0;
    int64_t EndTime = 0;
    int64_t SelectedSize = 0;
    int64_t SelectedCount = 0;
    int64_t ChangedSize = 0;
    int64_t ChangedCount = 0;
    int64_t ProcessedSize = 0;
    int64_t ProcessedCount = 0;
    int64_t SentSize = 0;
    int32_t ErrorsCount = 0;
    SessionStatus::Enum Status = SessionStatus::Undefined;
    SessionType::Enum Type = SessionType::Undefined;
    int64_t LicenceItemsCount = 0;
    int64_t RemovedFilesCount = 0;
    SessionFlags Flags;
    RestoreManager::TransientValues TransientValues;
    OptionalValue<std::string> BuildVersion;
};

struct NodeWithFirstSlice {
    Node NodeInfo;
    OptionalValue<SliceInfo> FirstSliceInfo;
};

struct SliceWithPatchInfo {
    SliceInfo Slice;
    OptionalValue<SliceInfo> Patch;
};

}  // namespace RestoreManager
