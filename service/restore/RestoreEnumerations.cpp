/*
 * Builds the name tables for the restore service's enumerations, one function per enumeration,
 * each returning a reference to a function-local static EnumNameMap. The table is built on the
 * first call, which C++ runs once even across threads, and lives until the program ends, so the
 * reference may be kept. The JSON writers WriteEnumMember and WriteOptionalFlagsMember take these
 * tables. Each table's first constructor argument is the value of its Undefined row. Every row's
 * number must match the header's enumerator of that name, or the wrong name travels.
 */
#include "service/restore/RestoreEnumerations.h"

// Rows in the order the service lists them; a value with two names writes
// the first.
namespace RestoreManager {

// Names cabinet flag values from Undefined at -1 through Count at 6, shaped like the other flag
// tables.
const EnumNameMap& CabinetFlagNames() {
    static const EnumNameMap names(-1, {
        {-1, "Undefined"},
        {0, "Defragmented"},
        {1, "CreatedInSeedingMode"},
        {2, "Present"},
        {3, "DefragmentationRequested"},
        {4, "ToBeCleaned"},
        {5, "NotCleanedEverywhere"},
        {6, "Count"},
    });
    return names;
}

// Names bit positions 0 to 16 of NodeFlags, with Count at 17. "Uncommited" is spelled as in the
// header enum, and the two must change together.
const EnumNameMap& NodeFlagNames() {
    static const EnumNameMap names(-1, {
        {-1, "Undefined"},
        {0, "CanHaveContent"},
        {1, "CanHaveChildren"},
        {2, "RecursivelyScanned_BackwardCompatibility"},
        {3, "IsRoot"},
        {4, "Removable"},
        {5, "Reference_BackwardCompatibility"},
        {6, "HardLink_BackwardCompatibility"},
        {7, "Assumed"},
        {8, "Archived"},
        {9, "Common"},
        {10, "Invalidated"},
        {11, "Reference"},
        {12, "IsConfigured"},
        {13, "IsCorrected"},
        {14, "Encrypted"},
        {15, "ArchivedResurrected"},
        {16, "Uncommited"},
        {17, "Count"},
    });
    return names;
}

// Names positions 0 to 21 of NodeTransientFlags. A new flag goes before Count, and Count's row and
// enumerator both move up by one.
const EnumNameMap& NodeTransientFlagNames() {
    static const EnumNameMap names(-1, {
        {-1, "Undefined"},
        {0, "LastVersionRemoved"},
        {1, "Hidden"},
        {2, "NotChanged"},
        {3, "InUse"},
        {4, "CanHaveUncertainSize"},
        {5, "HasUncertainSize"},
        {6, "IsUserSelectable"},
        {7, "ReferenceContent"},
        {8, "SubScanRequired"},
        {9, "SkipForSubScan"},
        {10, "IsMountableNode"},
        {11, "HasNoMountableChildren"},
        {12, "IsVmLogManagementAvailable"},
        {13, "FirstVersion"},
        {14, "SkipForSelection"},
        {15, "Recreated"},
        {16, "Accelerated"},
        {17, "AlwaysProcessed"},
        {18, "SkipFullProcessing"},
        {19, "CanHaveCaseSensitiveNameMismatch"},
        {20, "HasAttributesChangesOnly"},
        {21, "HasSymlinkInPath"},
        {22, "Count"},
    });
    return names;
}

// Numbers inside a block are not all used: 13 to 19 have no row. One source can also span two
// blocks, as MySql does at 120 to 129 and 150 to 152. A new kind therefore takes the number the
// service gives it, not the next free one.
const EnumNameMap& NodeTypeNames() {
    static const EnumNameMap names(-1, {
        {-1, "Undefined"},
        {0, "FileSystemRoot"},
        {1, "Volume"},
        {2, "File"},
        {3, "Directory"},
        {4, "Symlink"},
        {5, "BlockDevice"},
        {6, "CharacterDevice"},
        {7, "NamedPipe"},
        {8, "Socket"},
        {9, "Whiteout"},
        {10, "SystemStateRoot"},
        {11, "SystemState"},
        {12, "DiskConfiguration"},
        {20, "ExchangeRoot"},
        {21, "Server"},
        {22, "Storage"},
        {23, "Database"},
        {24, "Log"},
        {25, "Metadata"},
        {26, "BackupDocument"},
        {30, "MsSqlRoot"},
        {31, "MsSqlServer"},
        {32, "MsSqlInstance"},
        {33, "MsSqlDatabase"},
        {40, "NetworkSharesRoot"},
        {41, "NetworkSharesHost"},
        {42, "NetworkShare"},
        {50, "VssWriter"},
        {51, "VssComponent"},
        {52, "VssFile"},
        {53, "VssDatabaseFile"},
        {54, "VssDatabaseLogFile"},
        {55, "VssInstance"},
        {56, "VssFileGroupLegacy"},
        {57, "VssSymlink"},
        {58, "VssFileGroupItem"},
        {59, "VssFileGroupSeparator"},
        {60, "VMWareRoot"},
        {61, "VMWareServer"},
        {62, "VMWareDatacenter"},
        {63, "VMWareFolder"},
        {64, "VMWareComputeResource"},
        {65, "VMWareResourcePool"},
        {66, "VMWareVirtualMachine"},
        {67, "VMWareDisk"},
        {68, "VMWareCluster"},
        {69, "VMWareHostSystem"},
        {70, "VMWareVirtualApp"},
        {80, "VssSharePointRoot"},
        {90, "OracleRoot"},
        {91, "OracleServer"},
        {92, "OracleBackupPiece"},
        {100, "SimsRoot"},
        {101, "SimsInstance"},
        {102, "SimsDatabase"},
        {103, "SimsShared"},
        {104, "SimsDMS"},
        {105, "SimsDiscover"},
        {110, "VssHyperVRoot"},
        {111, "VssHyperVInitialStore"},
        {112, "VssHyperVVirtualMachine"},
        {113, "VssHyperVVirtualMachineName"},
        {120, "MySqlRoot"},
        {121, "MySqlServer"},
        {122, "MySqlInnoDBData"},
        {123, "MySqlDatabaseLegacy"},
        {124, "MySqlTable"},
        {125, "MySqlBackupPiece"},
        {126, "MySqlMyIsamTable"},
        {127, "MySqlInnoDbTable"},
        {128, "MySqlInnoDbDataFile"},
        {129, "MySqlInnoDbLogFile"},
        {130, "VirtualDisasterRecoveryRoot"},
        {131, "LostAndFound"},
        {140, "BareMetalRestoreRoot"},
        {150, "MySqlDatabase"},
        {151, "MySqlDbOptFile"},
        {152, "MySqlTableWithDisabledEngine"},
        {160, "VssExchangeRoot"},
        {170, "LinuxSystemStateRoot"},
        {171, "LinuxSystemState"},
        {172, "LinuxDiskConfiguration"},
        {173, "LinuxSystemInformation"},
        {174, "LinuxBootLoaderRoot"},
        {180, "ExchangeStore"},
        {181, "ExchangeMailbox"},
    });
    return names;
}

// Sent by name as GetRootNode's "plugin". Total (9) sits between two plug-ins, so it is an
// ordinary row, and Count (21) closes the table.
const EnumNameMap& PluginNames() {
    static const EnumNameMap names(0, {
        {0, "Undefined"},
        {1, "FileSystem"},
        {2, "SystemState"},
        {3, "MsSql"},
        {4, "VssExchange"},
        {5, "RemovableMedia"},
        {6, "NetworkShares"},
        {7, "VssSystemState"},
        {8, "VMWare"},
        {9, "Total"},
        {10, "VssMsSql"},
        {11, "VssSharePoint"},
        {12, "Oracle"},
        {13, "Sims"},
        {14, "VssHyperV"},
        {15, "MySql"},
        {16, "VirtualDisasterRecovery"},
        {17, "BareMetalRestore"},
        {18, "LinuxSystemState"},
        {19, "ExchangeOnline"},
        {20, "OneDriveOnline"},
        {21, "Count"},
    });
    return names;
}

// Bit positions of RestoreNodeScopes, written by WriteRestoreScopes. Unlike most flag tables, its
// Undefined row is 0, not -1.
const EnumNameMap& RestoreNodeScopeNames() {
    static const EnumNameMap names(0, {
        {0, "Undefined"},
        {1, "IncludeRemoved"},
        {2, "IncludeOldestNotRemoved"},
        {3, "Count"},
    });
    return names;
}

// Positions 0 to 8 of SessionFlags. Accelerated also names 16 in NodeTransientFlagNames, so a name
// alone does not tell which table it came from.
const EnumNameMap& SessionFlagNames() {
    static const EnumNameMap names(-1, {
        {-1, "Undefined"},
        {0, "Archived"},
        {1, "Cleaned"},
        {2, "ForceCleaned"},
        {3, "CreatedInSeedingMode"},
        {4, "Synchronized"},
        {5, "Unarchived"},
        {6, "NoVdr"},
        {7, "HasEncryptedNodes"},
        {8, "Accelerated"},
        {9, "Count"},
    });
    return names;
}

// Single values, not flags. "Skipped" (4) and "Skipped_Obsolete" (14) are separate rows, so they
// read back as different values.
const EnumNameMap& SessionStatusNames() {
    static const EnumNameMap names(0, {
        {0, "Undefined"},
        {1, "InProgress"},
        {2, "Failed"},
        {3, "Aborted"},
        {4, "Skipped"},
        {5, "Completed"},
        {6, "Interrupted"},
        {7, "NotStarted"},
        {8, "CompletedWithErrors"},
        {9, "InProgressWithFaults"},
        {10, "OverQuota"},
        {11, "NoSelection"},
        {12, "Restarted"},
        {13, "Blocked"},
        {14, "Skipped_Obsolete"},
        {15, "Count"},
    });
    return names;
}

// Single values 1 to 7, with Undefined 0 and Count 8.
const EnumNameMap& SessionTypeNames() {
    static const EnumNameMap names(0, {
        {0, "Undefined"},
        {1, "BatchBackup"},
        {2, "Restore"},
        {3, "ContinuousBackup"},
        {4, "Cleaning"},
        {5, "ConsistencyCheck"},
        {6, "Scanning"},
        {7, "StandbyImageBackup"},
        {8, "Count"},
    });
    return names;
}

// Count (8) is listed before the second name of 7, so here the order of rows is not the order of
// values.
const EnumNameMap& CabinetTypeNames() {
    static const EnumNameMap names(0, {
        {0, "Undefined"},
        {1, "NonBlockable"},
        {2, "FirstVersion_Obsolete"},
        {3, "GeneralPurpose"},
        {4, "GeneralPurposeSnip"},
        {5, "NonBlockableSnip"},
        {6, "Patch"},
        {7, "NoContent_Obsolete"},
        {8, "Count"},
        {7, "DefinedSliceTypesCount"},
    });
    return names;
}

// Closed by ContentTypesCount rather than Count. NonBlockable and Patch share names with
// CabinetType rows but carry other numbers: 1 and 3 here, 1 and 6 there.
const EnumNameMap& ContentTypeNames() {
    static const EnumNameMap names(0, {
        {0, "Undefined"},
        {1, "NonBlockable"},
        {2, "Blockable"},
        {3, "Patch"},
        {4, "ContentTypesCount"},
    });
    return names;
}

// Positions 0 and 1 of SliceFlags, with Count at 2.
const EnumNameMap& SliceFlagNames() {
    static const EnumNameMap names(-1, {
        {-1, "Undefined"},
        {0, "Archived"},
        {1, "MigratedFromForceCleanedArchivedSession"},
        {2, "Count"},
    });
    return names;
}

// One value, sent by GetNodeSlices; its Undefined is -1 although it is no flag set.
const EnumNameMap& SliceSearchScopeNames() {
    static const EnumNameMap names(-1, {
        {-1, "Undefined"},
        {0, "SlicesOnly"},
        {1, "PatchesOnly"},
        {2, "SlicesAndPatches"},
        {3, "Count"},
    });
    return names;
}

// Single values 1 to 7, with Undefined 0 and Count 8.
const EnumNameMap& SlicerTypeNames() {
    static const EnumNameMap names(0, {
        {0, "Undefined"},
        {1, "EmptyContent"},
        {2, "FixedSizeConventional"},
        {3, "FixedSizeCabinetFit"},
        {4, "MicrosoftTapeFormat"},
        {5, "ZipFileFormat"},
        {6, "RarFileFormat"},
        {7, "FixedSizePatching"},
        {8, "Count"},
    });
    return names;
}

// Positions 0 and 1 of TransientValuesFlags, with Count at 2.
const EnumNameMap& TransientValuesFlagNames() {
    static const EnumNameMap names(-1, {
        {-1, "Undefined"},
        {0, "PotentiallyNonRestorable"},
        {1, "WasAcceleratedOnStart"},
        {2, "Count"},
    });
    return names;
}

}  // namespace RestoreManager
