#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "commands/cloud/seeding/SeedingProgressTracker.h"
#include "persistency/interfaces/ICabinetPersistency.h"
#include "storage/cabinets/ICabinetLocator.h"

class IStorageLayout;

// Seeding cabinets by identifier.
using ExpectedSeedingCabinets = std::map<int32_t, CabinetRecord>;

// Same identifier presence and value, same size, same cabinet file name.
bool SeedCabinetsMatch(const CabinetRecord& a, const CabinetRecord& b);

// The records of P made in the seeding mode, first of each identifier.
ExpectedSeedingCabinets CollectSeedingCabinets(CabinetPersistency& cabinets);

// Writes the missing cabinets to standard output and the log.
void ReportMissingCabinets(const ExpectedSeedingCabinets& missing);

// The text that ends a seeds upload with missing cabinets.
std::string MissingCabinetsText();

// Uploads the seed's cabinets per location, one cabinet synchronizer per
// location. True when at least one seed cabinet matched its record. Sets
// missingData when cabinets are missing and invalidateMissingData is given;
// fails (Exception 101) when cabinets are missing otherwise, and when an
// upload failed (those cabinets are reported missing first).
bool PerformLocationWiseSeeding(ICabinetLocator& seedStore, IStorageLayout& layout, int32_t threadCount,
                                bool invalidateMissingData, SeedingProgressTracker& tracker,
                                const PlannedSizes& planned, CabinetPersistency& cabinets,
                                HttpManagementService& service, bool& missingData);
