/*
 * Declares the restore enumerations as int32_t enums, each in its own namespace, so shared names
 * such as Undefined, Count, Archived or Patch do not clash. It also declares the EnumBitSet types
 * that hold sets of flag positions, and the functions returning each name table. Most flag enums
 * number their positions from 0 with Undefined at -1, and their Count sizes the bit set.
 */
#pragma once

#include <cstdint>

#include "model/EnumBitSet.h"
#include "model/json/EnumNameMap.h"

// The enumerations a storage node's restore service sends and takes, each
// with its name table (values travel as names).
namespace RestoreManager {

namespace NodeFlag {
// Enumerators must equal the rows of NodeFlagNames. Count (17) sizes NodeFlags, so adding a flag
// also means raising Count.
enum Enum : int32_t {
    Undefined = -1,
    CanHaveContent = 0,
    CanHaveChildren = 1,
    RecursivelyScanned_BackwardCompatibility = 2,
    IsRoot = 3,
    Removable = 4,
    Reference_BackwardCompatibility = 5,
    HardLink_BackwardCompatibility = 6,
    Assumed = 7,
    Archived = 8,
    Common = 9,
    Invalidated = 10,
    Reference = 11,
    IsConfigured = 12,
    IsCorrected = 13,
    Encrypted = 14,
    ArchivedResurrected = 15,
    Uncommited = 16,
    Count = 17,
};
}  // namespace NodeFlag

namespace NodeTransientFlag {
// Count (22) sizes NodeTransientFlags, one past the last position, 21.
enum Enum : int32_t {
    Undefined = -1,
    LastVersionRemoved = 0,
    Hidden = 1,
    NotChanged = 2,
    InUse = 3,
    CanHaveUncertainSize = 4,
    HasUncertainSize = 5,
    IsUserSelectable = 6,
    ReferenceContent = 7,
    SubScanRequired = 8,
    SkipForSubScan = 9,
    IsMountableNode = 10,
    HasNoMountableChildren = 11,
    IsVmLogManagementAvailable = 12,
    FirstVersion = 13,
    SkipForSelection = 14,
    Recreated = 15,
    Accelerated = 16,
    AlwaysProcessed = 17,
    SkipFullProcessing = 18,
    CanHaveCaseSensitiveNameMismatch = 19,
    HasAttributesChangesOnly = 20,
    HasSymlinkInPath = 21,
    Count = 22,
};
}  // namespace NodeTransientFlag

// Kinds of node, grouped by data source in steps of ten. The values are
// the service's; the name table lists them all.
namespace NodeType {
// With a fixed underlying type, a NodeType::Enum can hold any int32_t. Kinds without an enumerator
// here, such as 60, still pass through as values and are named only by the table.
enum Enum : int32_t {
    Undefined = -1,
    FileSystemRoot = 0,
    Volume = 1,
    File = 2,
    Directory = 3,
    ExchangeMailbox = 181,
};
}  // namespace NodeType

namespace Plugin {
enum Enum : int32_t {
    Undefined = 0,
    FileSystem = 1,
    SystemState = 2,
    MsSql = 3,
    VssExchange = 4,
    RemovableMedia = 5,
    NetworkShares = 6,
    VssSystemState = 7,
    VMWare = 8,
    Total = 9,
    VssMsSql = 10,
    VssSharePoint = 11,
    Oracle = 12,
    Sims = 13,
    VssHyperV = 14,
    MySql = 15,
    VirtualDisasterRecovery = 16,
    BareMetalRestore = 17,
    LinuxSystemState = 18,
    ExchangeOnline = 19,
    OneDriveOnline = 20,
    Count = 21,
};
}  // namespace Plugin

namespace RestoreNodeScope {
// Undefined is 0 here, unlike the other flag enums, and Count 3 sizes RestoreNodeScopes.
enum Enum : int32_t { Undefined = 0, IncludeRemoved = 1, IncludeOldestNotRemoved = 2, Count = 3 };
}  // namespace RestoreNodeScope

namespace SessionFlag {
enum Enum : int32_t {
    Undefined = -1,
    Archived = 0,
    Cleaned = 1,
    ForceCleaned = 2,
    CreatedInSeedingMode = 3,
    Synchronized = 4,
    Unarchived = 5,
    NoVdr = 6,
    HasEncryptedNodes = 7,
    Accelerated = 8,
    Count = 9,
};
}  // namespace SessionFlag

namespace SessionStatus {
enum Enum : int32_t {
    Undefined = 0,
    InProgress = 1,
    Failed = 2,
    Aborted = 3,
    Skipped = 4,
    Completed = 5,
    Interrupted = 6,
    NotStarted = 7,
    CompletedWithErrors = 8,
    InProgressWithFaults = 9,
    OverQuota = 10,
    NoSelection = 11,
    Restarted = 12,
    Blocked = 13,
    Skipped_Obsolete = 14,
    Count = 15,
};
}  // namespace SessionStatus

namespace SessionType {
enum Enum : int32_t {
    Undefined = 0,
    BatchBackup = 1,
    Restore = 2,
    ContinuousBackup = 3,
    Cleaning = 4,
    ConsistencyCheck = 5,
    Scanning = 6,
    StandbyImageBackup = 7,
    Count = 8,
};
}  // namespace SessionType

// The same values as the model's BlockType; 7 has two names.
namespace CabinetType {
enum Enum : int32_t {
    Undefined = 0,
    NonBlockable = 1,
    FirstVersion_Obsolete = 2,
    GeneralPurpose = 3,
    GeneralPurposeSnip = 4,
    NonBlockableSnip = 5,
    Patch = 6,
    NoContent_Obsolete = 7,
    Count = 8,
    DefinedSliceTypesCount = 7,
};
}  // namespace CabinetType

namespace ContentType {
enum Enum : int32_t { Undefined = 0, NonBlockable = 1, Blockable = 2, Patch = 3, ContentTypesCount = 4 };
}  // namespace ContentType

namespace SliceFlag {
enum Enum : int32_t { Undefined = -1, Archived = 0, MigratedFromForceCleanedArchivedSession = 1, Count = 2 };
}  // namespace SliceFlag

namespace SliceSearchScope {
// Passed as one value, not a set; no EnumBitSet is declared for it.
enum Enum : int32_t { Undefined = -1, SlicesOnly = 0, PatchesOnly = 1, SlicesAndPatches = 2, Count = 3 };
}  // namespace SliceSearchScope

namespace SlicerType {
enum Enum : int32_t {
    Undefined = 0,
    EmptyContent = 1,
    FixedSizeConventional = 2,
    FixedSizeCabinetFit = 3,
    MicrosoftTapeFormat = 4,
    ZipFileFormat = 5,
    RarFileFormat = 6,
    FixedSizePatching = 7,
    Count = 8,
};
}  // namespace SlicerType

namespace TransientValuesFlag {
enum Enum : int32_t { Undefined = -1, PotentiallyNonRestorable = 0, WasAcceleratedOnStart = 1, Count = 2 };
}  // namespace TransientValuesFlag

using NodeFlags = EnumBitSet<NodeFlag::Enum, NodeFlag::Count>;
using NodeTransientFlags = EnumBitSet<NodeTransientFlag::Enum, NodeTransientFlag::Count>;
using SessionFlags = EnumBitSet<SessionFlag::Enum, SessionFlag::Count>;
using SliceFlags = EnumBitSet<SliceFlag::Enum, SliceFlag::Count>;
using TransientValuesFlags = EnumBitSet<TransientValuesFlag::Enum, TransientValuesFlag::Count>;
using RestoreNodeScopes = EnumBitSet<RestoreNodeScope::Enum, RestoreNodeScope::Count>;

// Names cabinet flag values from -1 to 6.
const EnumNameMap& CabinetFlagNames();
const EnumNameMap& NodeFlagNames();
const EnumNameMap& NodeTransientFlagNames();
// 87 rows and no closing row: "Count" is no node type.
const EnumNameMap& NodeTypeNames();
// Used to write GetRootNode's "plugin" by name.
const EnumNameMap& PluginNames();
// Used by the flag writer for both node-scope keys.
const EnumNameMap& RestoreNodeScopeNames();
const EnumNameMap& SessionFlagNames();
const EnumNameMap& SessionStatusNames();
const EnumNameMap& SessionTypeNames();
// 7 reads from "NoContent_Obsolete" and "DefinedSliceTypesCount" and
// writes as the first, which every peer knows.
const EnumNameMap& CabinetTypeNames();
const EnumNameMap& ContentTypeNames();
const EnumNameMap& SliceFlagNames();
// Used to write GetNodeSlices's "searchScope" by name.
const EnumNameMap& SliceSearchScopeNames();
const EnumNameMap& SlicerTypeNames();
const EnumNameMap& TransientValuesFlagNames();

}  // namespace RestoreManager
