#pragma once

#include <memory>
#include <string>

#include "core/config/ProxySettings.h"
#include "core/util/StorageNodeEndpoint.h"
#include "service/restore/RestoreSyncClient.h"

// The restore-service client of the account's home node for the seeding
// commands: 2 channel workers, 2 minutes a request, 3 attempts, the
// service's certificate verified against the system and branding CAs.
std::unique_ptr<RestoreManager::SyncClient> MakeSeedRestoreClient(const StorageNodeEndpoint& home,
                                                                  const std::string& name,
                                                                  const std::string& password,
                                                                  const ProxySettings& proxy);
