#pragma once

#include <string>

// The folders and files the program works in, as path texts built afresh
// on every call.

// The folder that holds the running program (config.ini and friends).
std::string GetProgramFolder();
std::string GetDataFolderText();
// Kind 0 the program folder, kind 1 the data folder; other kinds: empty.
std::string GetSpecialFolderText(int kind);
// The data folder's "logs" folder.
std::string GetLogsFolder();
// The data folder's "storage" folder joined with the name; created with
// its parents when asked.
std::string GetLocalStorageFolder(const std::string& folderName, bool create);
// Backup.Branding.config in the program folder.
std::string GetDefaultBrandingFilePath();
// The working temporary folder, created when it does not exist.
std::string GetTemporaryFolder();
// Creates the folder when the flag is set; returns the path.
std::string CreateFolderIfAsked(const std::string& path, bool create);
