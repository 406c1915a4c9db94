#pragma once

#include <filesystem>
#include <fstream>
#include <ios>
#include <string>

// Opening the standard file streams on UTF-8 paths. A file that cannot be
// opened leaves the stream failed (it throws only where the caller asked it
// to); other handles may read and write the file meanwhile.
void OpenFileStream(std::fstream& stream, const std::string& path, std::ios::openmode mode);
void OpenFileStream(std::fstream& stream, const std::filesystem::path& path,
                    std::ios::openmode mode);
// Adds the input flag to the mode.
void OpenInputFileStream(std::ifstream& stream, const std::string& path, std::ios::openmode mode);
void OpenInputFileStream(std::ifstream& stream, const std::filesystem::path& path,
                         std::ios::openmode mode);
// Adds the output flag to the mode.
void OpenOutputFileStream(std::ofstream& stream, const std::string& path,
                          std::ios::openmode mode);
void OpenOutputFileStream(std::ofstream& stream, const std::filesystem::path& path,
                          std::ios::openmode mode);
