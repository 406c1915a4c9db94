#pragma once

#include <functional>
#include <optional>
#include <string>

// Where the program's files live: the program folder (configuration), the
// data folder (logs, storage, fall-back temporary folder). Nothing is cached
// and nothing is created here.

// Branding parameters by number (1 product, 2 company, 30 company folder);
// absent when the branding file has no entry.
using BrandingLookup = std::function<std::optional<std::string>(int number)>;

enum SpecialFolderKind { ProgramFolder = 0, DataFolder = 1 };

// Parameter 30 when not empty, else parameter 2, else "UnknownCompany".
std::string GetCompanyName(const BrandingLookup& branding);
// Parameter 1, else "UnknownProduct".
std::string GetProductName(const BrandingLookup& branding);
// base/company/product, with the names of the default branding file.
std::string ComposeDataFolder(const std::string& base);
std::string ComposeDataFolder(const std::string& base, const BrandingLookup& branding);

std::string GetCommonAppDataFolder();
std::string GetDataFolder();
std::string GetProgramFilePath();
std::string GetProgramFolderPath();
// Kind 0 the program folder, kind 1 the data folder; any other kind reports
// an assertion and gives an empty path.
std::string GetSpecialFolder(int kind);
std::string GetLogsFolderPath();
// A usable temporary folder from the environment, or the data folder's
// "Temp" folder (with a Warning) when the environment names none that exists
// or the one it names resolves to a name outside 7-bit ASCII.
// Linux has no short names, so both forms are the same.
std::string GetTemporaryFolderPath(bool shortForm);

// The resolved form of an existing path; false with the system's text.
bool ToLongPathName(const std::string& path, std::string& result, std::string& errorText);
bool ToShortPathName(const std::string& path, std::string& result, std::string& errorText);

// True when the UTF-8 text holds a character outside 7-bit ASCII.
bool HasNonAsciiCharacters(const std::string& text);
