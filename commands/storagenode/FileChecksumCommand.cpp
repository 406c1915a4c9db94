#include "commands/storagenode/FileChecksumCommand.h"

FileChecksumCommand::FileChecksumCommand() {
    CommandLine::AddStringArgument(m_arguments, "type", &FileChecksumCommandArguments::type)
        .ValueName("<STRING>")
        .Description("Checksum type (Haval3x128, Haval5x256, SHA2, MD5).");
    CommandLine::AddStringArgument(m_arguments, "path", &FileChecksumCommandArguments::path)
        .ValueName("<PATH>")
        .Description("Path to file.");
}

std::string FileChecksumCommand::Description(bool) const { return "Calculate file checksum."; }

void FileChecksumCommand::Execute(bool, const FileChecksumCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}
