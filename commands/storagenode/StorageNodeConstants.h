#pragma once

#include <cstdint>
#include <string>

#include "base/Fraction.h"

// Fixed values of the storage-node commands, defined once for every command
// that reads them. "cloud.storage.nodes.list" shares DefaultStorageName.

// Storage taken when no storage name is given, and the name of the storage
// "cloud.storage.node.add" creates when the partner has none.
inline const std::string DefaultStorageName = "Default";

// "dumps.clean": age from which a dump file is removed (30 days).
inline const Fraction DumpMaxAge = Fraction(30, 1) * Fraction(86400, 1);

// "file.checksum": the largest file read into memory (256 MiB).
inline constexpr int64_t ChecksumMaxFileSize = int64_t{256} * 1048576;

// "extra-cabinets.make-obsolete": storage root / account folder / this folder,
// and the backup register inside it.
inline const std::string AccountStorageFolder = "storage";
inline const std::string BackupRegisterFolder = "reg";

// "cabinets.validate": the home-node request path segment and token parameter.
inline const std::string HomeNodePath = "homenode";
inline const std::string HomeNodeTokenParameter = "token";

// "storage.node.configs.render": defaults of template keys that the
// storage node's private configuration does not set.
inline const std::string DefaultBindAddress = "0.0.0.0";
inline const std::string DefaultBindPort = "443";
inline const std::string DefaultLegacyFtpAddress = "127.0.0.1";
inline const std::string DefaultZebPort = "1999";
inline const std::string DefaultWebZebPort = "2999";
