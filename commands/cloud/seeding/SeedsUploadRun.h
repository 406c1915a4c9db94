#pragma once

#include <memory>
#include <string>

#include "commands/cloud/seeding/SeedsUploadCommand.h"
#include "core/config/Settings.h"
#include "core/util/StorageNodeEndpoint.h"

class HttpManagementService;
class RemoteCatalogsFactory;

namespace cloud {

// One run of "seeds.upload", step by step. The run folder it makes is
// removed when it ends, whatever the outcome.
class SeedsUploadRun {
public:
    SeedsUploadRun(const SeedsUploadCommandArguments& arguments, const BrandingIdentityPair& identity)
        : m_arguments(arguments), m_identity(identity) {}
    void Execute();

    // The seed path itself when it holds "config.ini", else its only
    // sub-folder; refused (InvalidArgumentValueException on "path") otherwise.
    static std::string ResolveDeviceFolder(const std::string& seedPath);
    // The application mode of the "IS" statistics text; false when the
    // text does not start with a number.
    static bool ParseApplicationMode(const std::string& text, int64_t& mode);

private:
    // False when the device is not in the post-seeding mode (told on standard output).
    bool CheckApplicationMode(HttpManagementService& service);
    void WriteRemoteCommands(const StorageNodeEndpoint& home, bool checkConsistency);

    const SeedsUploadCommandArguments& m_arguments;
    BrandingIdentityPair m_identity;
    std::shared_ptr<RemoteCatalogsFactory> m_remote;
};

}  // namespace cloud
