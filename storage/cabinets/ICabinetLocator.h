#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/util/IForwardIterator.h"
#include "core/util/Win32Helpers.h"
#include "model/CabinetInfo.h"
#include "storage/catalog/DataStream.h"

// The lists in which a cabinet can be recorded, one list file per item folder.
enum class CabinetMark : int32_t { Cleaned = 0, Missing = 1, Extra = 2, Corrupted = 3, ToBeCleaned = 4 };

enum class SearchScope : int32_t { AllLocations = 0, ReachableLocations = 1 };

// Told about an enumeration's progress.
class ICabinetEnumerationObserver {
public:
    virtual void OnCabinetFound(const CabinetInfo& cabinet) = 0;
    // A second-level item folder and the number of entries listed in it.
    virtual void OnFolderListed(const FileInfo& folder, uint64_t entries) = 0;
    virtual ~ICabinetEnumerationObserver() = default;
};

// Reaches the cabinets of one catalog by their CabinetInfo: the file of a
// cabinet lies at its item folder, "/", its cabinet file name.
class ICabinetLocator {
public:
    virtual DataStreamPtr OpenCabinet(const CabinetInfo& cabinet) = 0;
    // Unauthorized and lost-connection failures pass unchanged; others
    // become CabinetLocatorException (code 222).
    virtual DataStreamPtr CreateCabinet(const CabinetInfo& cabinet) = 0;
    DataStreamPtr CreateCabinetWriter(const CabinetInfo& cabinet) { return CreateCabinet(cabinet); }
    virtual void RemoveCabinet(const CabinetInfo& cabinet) = 0;
    // True when a list file was written (the cabinet was not listed yet).
    virtual bool MarkCabinet(const CabinetInfo& cabinet, CabinetMark mark) = 0;
    virtual void MarkCabinets(const std::vector<CabinetInfo>& cabinets, CabinetMark mark) = 0;
    virtual bool IsCabinetMarked(const CabinetInfo& cabinet, CabinetMark mark) = 0;
    // False when the file is absent; else stores its size when asked.
    virtual bool GetCabinetSize(const CabinetInfo& cabinet, int64_t* size) = 0;
    // Every cabinet file below two levels of item folders, sorted.
    virtual std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateCabinets(
        SearchScope scope, const std::shared_ptr<ICabinetEnumerationObserver>& observer) = 0;
    // Removes everything at the catalog's root.
    virtual void RemoveAllCabinets() = 0;
    virtual ~ICabinetLocator() = default;
};
