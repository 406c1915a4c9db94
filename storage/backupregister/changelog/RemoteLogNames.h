#pragma once

#include <optional>
#include <string>

#include "storage/backupregister/changelog/ChangeLogValues.h"
#include "storage/catalog/SharedPath.h"

// Every name of a remote change log's tree. Numbers are lowercase
// hexadecimal at full width, so a listing sorted by name is sorted by number.
namespace DbChangeLog {

// The folder of minimized logs inside a revision folder.
inline constexpr const char* kMinimizedFolderName = "minimized";
// Random characters after the group folder's name and "." in a transaction's folder.
inline constexpr size_t kTemporaryFolderSuffixLength = 8;

// The name, then "@" and 8 hex digits for revisions above 1.
std::string RevisionFolderName(const LogRevision& revision);
// Nothing when the text is no revision folder name.
std::optional<LogRevision> ParseRevisionFolderName(const std::string& text);

// The group's first change id as 16 hex digits, split after the 8th: "00000001/23456789".
SharedPath ChangeGroupPath(ChangeId firstChangeId);

std::string ExtensionOfCompressionType(int32_t compressionType);
// -1 for an unknown extension.
int32_t CompressionTypeOfExtension(const std::string& extension);

// "log_<first>_<last inclusive>_<discriminator>.<extension>".
std::string ChunkFileName(const ChunkInfo& chunk);
// Nothing when the text is no chunk file name.
std::optional<ChunkInfo> ParseChunkFileName(const std::string& text);

// The group folder's leaf, "." and random characters from the cryptographic source.
SharedPath TemporaryGroupPath(const SharedPath& groupPath);

}  // namespace DbChangeLog
