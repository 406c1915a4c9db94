#include "commands/cloud/seeding/SeedsUploadCommand.h"

#include <iostream>
#include <random>
#include <sstream>

#include "base/Exception.h"
#include "cli/Exceptions.h"
#include "service/session/ManagementLoginRecord.h"
#include "commands/cloud/CloudConverters.h"
#include "commands/cloud/seeding/LocationWiseSeeding.h"
#include "commands/cloud/seeding/SeedRegisterChecks.h"
#include "commands/cloud/seeding/SeedingConfiguration.h"
#include "commands/cloud/seeding/SeedingProgressTracker.h"
#include "commands/cloud/seeding/SeedsUploadRun.h"
#include "core/config/LocalSettings.h"
#include "core/config/ProgramFolders.h"
#include "core/config/ProxySettings.h"
#include "core/config/client/ClientConfigFile.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "model/StatisticsFields.h"
#include "net/addressing/AddressPickers.h"
#include "net/http/CurlHttpClient.h"
#include "net/management/HttpManagementService.h"
#include "service/cluster/ManagementNodeList.h"
#include "storage/backupregister/SeedingSupport.h"
#include "storage/backupregister/StorageLayouts.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/factories/LocalCatalogsFactory.h"
#include "storage/factories/RemoteCatalogsFactory.h"

namespace cloud {

SeedsUploadCommand::SeedsUploadCommand(BrandingIdentityPair brandingIdentity)
    : m_brandingIdentity(std::move(brandingIdentity)) {
    CommandLine::AddStringArgument(m_arguments, "path", &SeedsUploadCommandArguments::path)
        .ValueName("<PATH>");
    CommandLine::AddMemberArgument<SeedsUploadCommandArguments, int32_t>(
        m_arguments, "threadscount", &SeedsUploadCommandArguments::threadsCount,
        &CloudConverters::ConvertInt32)
        .ValueName("<NUMBER>");
    CommandLine::AddFlagArgument(m_arguments, "post", &SeedsUploadCommandArguments::post)
        .Optional();
    CommandLine::AddFlagArgument(m_arguments, "ignore-ssl-certificates",
                                 &SeedsUploadCommandArguments::ignoreSslCertificates)
        .Optional();
    CommandLine::AddFlagArgument(m_arguments, "invalidate-missing-data",
                                 &SeedsUploadCommandArguments::invalidateMissingData)
        .Optional();
}

std::string SeedsUploadCommand::Description(bool) const { return std::string(); }

void SeedsUploadCommand::Execute(bool, const SeedsUploadCommandArguments& record) {
    // "ignore-ssl-certificates" is accepted and changes nothing: every
    // connection verifies its peer.
    SeedsUploadRun run(record, m_brandingIdentity);
    run.Execute();
}

}  // namespace cloud
