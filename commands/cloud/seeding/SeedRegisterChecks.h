#pragma once

#include "core/config/ProxySettings.h"
#include "core/util/StorageNodeEndpoint.h"

// Fails with Exception 101 "Home node version is obsolete." after the
// obsolescence notice on standard output when the home node's restore
// service does not answer that it is ready.
void RequireRestoreServiceReady(const StorageNodeEndpoint& home, const ProxySettings& proxy);
