#include "commands/cloud/seeding/SeedsUploadCommand.h"

#include "commands/cloud/CloudConverters.h"

namespace cloud {

using Record = SeedsUploadCommandArguments;

SeedsUploadCommand::SeedsUploadCommand(BrandingIdentityPair brandingIdentity)
    : m_brandingIdentity(std::move(brandingIdentity)) {
    CommandLine::AddStringArgument(m_arguments, "path", &Record::path).ValueName("<PATH>");
    CommandLine::AddMemberArgument<Record, int32_t>(m_arguments, "threadscount",
                                                    &Record::threadsCount,
                                                    &CloudConverters::ConvertInt32)
        .ValueName("<NUMBER>");
    CommandLine::AddFlagArgument(m_arguments, "post", &Record::post).Optional();
    CommandLine::AddFlagArgument(m_arguments, "ignore-ssl-certificates",
                                 &Record::ignoreSslCertificates)
        .Optional();
    CommandLine::AddFlagArgument(m_arguments, "invalidate-missing-data",
                                 &Record::invalidateMissingData)
        .Optional();
}

std::string SeedsUploadCommand::Description(bool) const { return std::string(); }

void SeedsUploadCommand::Execute(bool, const Record&) { CommandLine::ThrowCommandNotAvailable(); }

}  // namespace cloud
