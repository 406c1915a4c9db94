#include "commands/storagenode/FileChecksumCommand.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "base/Exception.h"
#include "commands/storagenode/StorageNodeConstants.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/Hashers.h"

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
    if (!FileSystemHelper::Exists(record.path)) ThrowException101(MessageStream() << "File not found at: " << record.path);
    const std::string digest = CalculateFileChecksum(record.path, type);
    std::cout << digest << std::endl;
}

std::string CalculateFileChecksum(const std::string& path, int32_t hasherType) {
    // A folder opens as a stream on Linux, and a FIFO or device would block
    // or never end: only regular files are opened.
    std::ifstream file;
    std::error_code typeError;
    if (std::filesystem::is_regular_file(path, typeError)) {
        file.open(path, std::ios::binary);
    }
    if (!file.is_open()) ThrowException101(MessageStream() << "File open error (" << path << ")");

    const uint64_t size = FileSystemHelper::GetFileSize(path);
    if (size > static_cast<uint64_t>(ChecksumMaxFileSize)) {
        ThrowException101(MessageStream() << "File size error (" << path
                                          << "), max supported file size: " << ChecksumMaxFileSize);
    }
    std::unique_ptr<IHasher> hasher = CreateHasher(hasherType);
    if (!hasher) ThrowException101(MessageStream() << "Unknown checksum type: " << hasherType);
    // The digest is fed piece by piece while reading: the same result as one
    // buffer of the whole file, without first faulting in up to 256 MiB.
    constexpr size_t kPieceSize = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kPieceSize]);
    // Read to the end rather than for the size the system reports: files
    // such as those of /proc report 0 bytes and still have content.
    hasher->Reset();
    uint64_t total = 0;
    while (file) {
        file.read(buffer.get(), static_cast<std::streamsize>(kPieceSize));
        const std::streamsize piece = file.gcount();
        if (file.bad()) ThrowException101(MessageStream() << "File read error (" << path << ")");
        if (piece <= 0) break;
        total += static_cast<uint64_t>(piece);
        if (total > static_cast<uint64_t>(ChecksumMaxFileSize)) {
            ThrowException101(MessageStream() << "File size error (" << path
                                              << "), max supported file size: " << ChecksumMaxFileSize);
        }
        hasher->Update(buffer.get(), static_cast<size_t>(piece));
    }
    if (total < size) ThrowException101(MessageStream() << "File read error (" << path << ")");
    return HexEncode(hasher->Final());
}
