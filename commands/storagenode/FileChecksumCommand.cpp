#include "commands/storagenode/FileChecksumCommand.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>

#include "app/base/Exception.h"
#include "core/util/Hashers.h"

const uint64_t kMaxChecksumFileSize = 256ull * 1048576ull;

namespace {

// Until the file-system helper is available: its error codes and texts.
[[noreturn]] void ThrowFileSystemError(int32_t code, const std::string& operation,
                                       const std::error_code& error, const std::string& path) {
    throw Exception(operation + ": " + error.message() + " (" + path + ")", code);
}

bool Exists(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error && status.type() != std::filesystem::file_type::not_found) {
        ThrowFileSystemError(11003, "Failed to check file system object existence", error, path);
    }
    return std::filesystem::exists(status);
}

uint64_t GetFileSize(const std::string& path) {
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    if (error) ThrowFileSystemError(11013, "Failed to get file size", error, path);
    return size;
}

}  // namespace

FileChecksumCommand::FileChecksumCommand() {
    CommandLine::AddStringArgument(m_arguments, "type", &FileChecksumCommandArguments::type)
        .ValueName("<STRING>")
        .Description("Checksum type (Haval3x128, Haval5x256, SHA2, MD5).");
    CommandLine::AddStringArgument(m_arguments, "path", &FileChecksumCommandArguments::path)
        .ValueName("<PATH>")
        .Description("Path to file.");
}

std::string FileChecksumCommand::Description(bool) const { return "Calculate file checksum."; }

void FileChecksumCommand::Execute(bool, const FileChecksumCommandArguments& record) {
    const int32_t type = HasherTypeFromName(record.type);
    if (type < 0) ThrowException101(MessageStream() << "Unknown checksum type: " << record.type);
    if (!Exists(record.path)) ThrowException101(MessageStream() << "File not found at: " << record.path);
    const std::string digest = CalculateFileChecksum(record.path, type);
    std::cout << digest << std::endl;
}

std::string CalculateFileChecksum(const std::string& path, int32_t hasherType) {
    // A folder opens as a stream on Linux; refuse it as an unopenable file.
    std::error_code error;
    std::ifstream file;
    if (!std::filesystem::is_directory(path, error)) {
        file.open(path, std::ios::binary);
    }
    if (!file.is_open()) ThrowException101(MessageStream() << "File open error (" << path << ")");

    const uint64_t size = GetFileSize(path);
    if (size > kMaxChecksumFileSize) {
        ThrowException101(MessageStream() << "File size error (" << path
                                          << "), max supported file size: " << kMaxChecksumFileSize);
    }
    std::unique_ptr<IHasher> hasher = CreateHasher(hasherType);
    if (!hasher) ThrowException101(MessageStream() << "Unknown checksum type: " << hasherType);
    // The digest is fed piece by piece while reading: the same result as one
    // buffer of the whole file, without first faulting in up to 256 MiB.
    constexpr size_t kPieceSize = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kPieceSize]);
    hasher->Reset();
    for (uint64_t left = size; left > 0;) {
        const size_t piece = left < kPieceSize ? static_cast<size_t>(left) : kPieceSize;
        file.read(buffer.get(), static_cast<std::streamsize>(piece));
        if (file.fail()) ThrowException101(MessageStream() << "File read error (" << path << ")");
        hasher->Update(buffer.get(), piece);
        left -= piece;
    }
    return HexEncode(hasher->Final());
}
