#include "platform/ProgramFolder.h"

#include <filesystem>

namespace platform {

std::string ExecutablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ProgramFolder() {
    return std::filesystem::path(ExecutablePath()).parent_path().string();
}

}  // namespace platform
