#pragma once

#include <cstdint>
#include <string>

// The numbers under which the decorators report catalog, stream and
// callback calls to their method handlers.
enum class CatalogMethod : int32_t {
    DoNothing = 0,
    List = 1,
    CreateFolder = 2,
    RemoveFile = 3,
    RemoveFolder = 4,
    RenameFile = 5,
    RenameFolder = 6,
    FolderExists = 7,
    FileExists = 8,
    CreateFileReader = 9,
    CreateFileWriter = 10,
    GetFileInfo = 11,
    CreateMarker = 12,
    RemoveMarker = 13,
    RenameMarker = 14,
    MarkerExists = 15,
    Transfer = 16,
    StartTransfer = 17,
    EndTransfer = 18,
    RollbackTransfer = 19,
    Skip = 20,
    Close = 21,
    Stop = 22,
    GetState = 23,
    GetName = 24,
    GetOccupiedSize = 25,
    Abort = 26,
    OnDataTransfered = 27,
    OnNewDataRequested = 28,
};

// "Undefined method" (after reporting to the assertion hook) for a value
// outside the enumeration.
std::string GetMethodName(CatalogMethod method);

namespace SynchronizationLegacy {

enum class CatalogMethod : int32_t {
    DoNothing = 0,
    Descend = 1,
    Ascend = 2,
    List = 3,
    CreateFolder = 4,
    RemoveFile = 5,
    RemoveFolder = 6,
    RenameFile = 7,
    RenameFolder = 8,
    FolderExists = 9,
    FileExists = 10,
    CreateFileReader = 11,
    CreateFileWriter = 12,
    GetFileInfo = 13,
    CreateMarker = 14,
    RemoveMarker = 15,
    RenameMarker = 16,
    MarkerExists = 17,
    Transfer = 18,
    StartTransfer = 19,
    EndTransfer = 20,
    RollbackTransfer = 21,
    Skip = 22,
    Close = 23,
    Stop = 24,
    GetState = 25,
    GetName = 26,
    GetOccupiedSize = 27,
    Abort = 28,
    OnDataTransfered = 29,
    OnNewDataRequested = 30,
};

std::string GetMethodName(CatalogMethod method);

}  // namespace SynchronizationLegacy
