// The program's name and branding identity as the start-up publishes them,
// and the copy of the pair that "seeds.upload" is created with.
#include <gtest/gtest.h>

#include <memory>

#include "app/CommandRegistration.h"
#include "app/ProcessEnvironment.h"
#include "cli/Commands.h"
#include "commands/cloud/seeding/SeedsUploadCommand.h"
#include "core/config/BrandingIdentity.h"
#include "core/config/PublishedIdentity.h"

namespace {

// Stale values are published first, so the checks prove that PublishProcessIdentity overwrites
// them and that the pair it returns is also the one it published.
TEST(ProcessIdentityTest, StartUpPublishesTheProgramNameAndTheBrandingFilesPair) {
    SetProgramNameText("stale");
    PublishBrandingIdentityPair({"stale first", "stale second"});

    const BrandingIdentityPair returned = PublishProcessIdentity();

    EXPECT_EQ(GetProgramNameText(), "Quindle");
    EXPECT_EQ(returned, GetBrandingIdentityPair());
    EXPECT_EQ(GetPublishedBrandingIdentityPair(), GetBrandingIdentityPair());
}

// dynamic_pointer_cast returns null if "seeds.upload" is registered as some other command type.
// The ASSERT stops the test before command is dereferenced.
TEST(ProcessIdentityTest, SeedsUploadIsCreatedWithTheGivenPair) {
    const BrandingIdentityPair pair{"-----BEGIN CERTIFICATE-----\nA\n", "-----BEGIN CERTIFICATE-----\nB\n"};
    CommandLine::Commands commands;
    RegisterCommands(commands, pair);
    const auto command = std::dynamic_pointer_cast<cloud::SeedsUploadCommand>(
        commands.FindCommand("seeds.upload", true).command);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetBrandingIdentity(), pair);
}

}  // namespace
