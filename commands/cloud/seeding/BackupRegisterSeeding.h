#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "commands/cloud/seeding/SeedingProgressTracker.h"
#include "core/util/StorageNodeEndpoint.h"
#include "persistency/interfaces/ICabinetPersistency.h"
#include "storage/cabinets/ICabinetLocator.h"

class IStorageLayout;
class RemoteCatalogsFactory;

// Uploads a seed that carries its own register: the cabinets go to the
// cabinet node, their records are moved there, the seed's revision is
// raised, and the seed's register replaces the account's register on the
// home node. True when the seed holds at least one cabinet. Any failed
// cabinet fails the run before the register is touched.
bool PerformBackupRegisterSeeding(const std::string& deviceFolder, const std::string& workFolder,
                                  IStorageLayout& layout, RemoteCatalogsFactory& remote,
                                  const StorageNodeEndpoint& home, const StorageNodeEndpoint& cabinetNode,
                                  int32_t threadCount, ICabinetLocator& seedStore, CabinetPersistency& cabinets,
                                  SeedingProgressTracker& tracker, SeedingProgressReporter* reporter,
                                  const std::string& deviceName);

// Replaces the account's register folder on the home node by the local
// one. The old register is kept as "reg_orig" until the new one is
// complete and checked; on a failure it is put back. A "reg_orig" left by
// an interrupted run is put back before anything else.
void UploadSeedBackupRegister(const std::string& localRegister, RemoteCatalogsFactory& remote,
                              const StorageNodeEndpoint& home, SeedingProgressReporter* reporter,
                              const std::string& deviceName);
