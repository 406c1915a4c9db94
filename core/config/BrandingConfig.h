#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Reads branding files ("Backup.Branding.config": lines of "pNNN=value",
// scrambled as a whole with a rolling one-byte key) into one process-wide
// table keyed by path, and answers look-ups of parameters 1 to 69 by
// number. Branding files are only read, never written. Thread-safe.
namespace BrandingConfig {

inline constexpr const char kBrandingFileName[] = "Backup.Branding.config";
// Key material name of the initial descrambling key (one byte).
inline constexpr const char kBrandingInitialKeyName[] = "BrandingInitialKey";

// Load modes: absent or bad file passes quietly, or it is thrown on.
inline constexpr int32_t kLoadQuietly = 0;
inline constexpr int32_t kLoadOrThrow = 1;

// Reads the file once per process and path (an empty path means the
// program folder's branding file) and returns the resolved path.
std::string Load(const std::string& path, int32_t mode);
void ReadFile(const std::string& path);
void Store(const std::string& path, int32_t number, const std::string& value);
// False when the file did not give the parameter. Executable-name
// parameters get ".exe" appended. Unknown numbers throw code 105.
bool Lookup(const std::string& path, int32_t number, std::string& value);
// The value, or the empty text ("manserv" for parameter 23).
std::string GetParameter(const std::string& path, int32_t number);
std::string GetParameterOr(const std::string& path, int32_t number, const std::string& defaultValue);
size_t Forget(const std::string& path);
// Why the file at the resolved path exists but could not be read (damaged,
// no regular file, wrong key); empty when it was read or is absent.
std::string GetLoadFailure(const std::string& path);

std::string GetDefaultBrandingFilePath();

// The rolling-key transformation in both directions.
std::string Descramble(const std::string& data, unsigned char initialKey);
std::string Scramble(const std::string& plain, unsigned char initialKey);
unsigned char GetInitialKey();

}  // namespace BrandingConfig

// The 69 (number, file name) pairs.
const std::vector<std::pair<int32_t, std::string>>& GetBrandingParameterNames();
