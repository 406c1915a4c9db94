#include "core/util/FolderCreation.h"

#include <filesystem>

#include "app/base/Exception.h"

void EnsureFolderExists(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    fs::create_directories(folder, error);
    std::error_code checkError;
    if (error && !fs::is_directory(folder, checkError)) {
        throw Exception("Failed to check path existence: " + error.message() + " (" + folder + ")",
                        11000);
    }
}
