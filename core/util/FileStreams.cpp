#include "core/util/FileStreams.h"

namespace {

template <typename Stream>
void Open(Stream& stream, const std::string& path, std::ios::openmode mode) {
    stream.rdbuf()->open(path, mode);
    if (stream.rdbuf()->is_open()) {
        stream.clear();
    } else {
        stream.setstate(std::ios::failbit);
    }
}

}  // namespace

void OpenFileStream(std::fstream& stream, const std::string& path, std::ios::openmode mode) {
    Open(stream, path, mode);
}

void OpenFileStream(std::fstream& stream, const std::filesystem::path& path,
                    std::ios::openmode mode) {
    Open(stream, path.string(), mode);
}

void OpenInputFileStream(std::ifstream& stream, const std::string& path, std::ios::openmode mode) {
    Open(stream, path, mode | std::ios::in);
}

void OpenInputFileStream(std::ifstream& stream, const std::filesystem::path& path,
                         std::ios::openmode mode) {
    Open(stream, path.string(), mode | std::ios::in);
}

void OpenOutputFileStream(std::ofstream& stream, const std::string& path,
                          std::ios::openmode mode) {
    Open(stream, path, mode | std::ios::out);
}

void OpenOutputFileStream(std::ofstream& stream, const std::filesystem::path& path,
                          std::ios::openmode mode) {
    Open(stream, path.string(), mode | std::ios::out);
}
