#include "commands/cloud/seeding/SeedsUploadCommand.h"

#include "commands/cloud/CloudConverters.h"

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

void SeedsUploadCommand::Execute(bool, const SeedsUploadCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
