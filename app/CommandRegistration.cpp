#include "app/CommandRegistration.h"

#include <memory>

#include "commands/cloud/CloudMonitorCommand.h"
#include "commands/cloud/ImportAccountsCommand.h"
#include "commands/cloud/ImportCompanyAndContractNameCommand.h"
#include "commands/cloud/ListStorageNodesCommand.h"
#include "commands/cloud/ListStoragesCommand.h"
#include "commands/cloud/LoginCommand.h"
#include "commands/cloud/TessarineCreateCommand.h"
#include "commands/cloud/TessarineSearchCommand.h"
#include "commands/cloud/seeding/GenerateOfflineStorageCommand.h"
#include "commands/cloud/seeding/SeedsUploadCommand.h"
#include "commands/database/MigrateContactPersonsCommand.h"
#include "commands/database/MigrateSecurityOfficersCommand.h"
#include "commands/database/NormalizeTablesCommand.h"
#include "commands/database/SqlMigration.h"
#include "commands/database/SqlRollback.h"
#include "commands/database/UserPasswordEncrypt.h"
#include "commands/database/downgrade/RollbackTableChangesCommand.h"
#include "commands/storagenode/AddStorageNodeCommand.h"
#include "commands/storagenode/CertificateImportCommand.h"
#include "commands/storagenode/CleanNginxTempFolderCommand.h"
#include "commands/storagenode/CleanOutdatedDumps.h"
#include "commands/storagenode/CopyAccountsDataCommand.h"
#include "commands/storagenode/CustomNginxParamsCreatorCommand.h"
#include "commands/storagenode/FileChecksumCommand.h"
#include "commands/storagenode/GetBrandingValueCommand.h"
#include "commands/storagenode/GetConfigParamCommand.h"
#include "commands/storagenode/MakeExtraCabinetsObsoleteCommand.h"
#include "commands/storagenode/NginxMonitorCommand.h"
#include "commands/storagenode/NginxSlaSupportedCommand.h"
#include "commands/storagenode/RenderConfigsFromTemplatesCommand.h"
#include "commands/storagenode/ScrambleCommand.h"
#include "commands/storagenode/SetConfigParamCommand.h"
#include "commands/storagenode/StorageNodeEnvironmentReportCommand.h"
#include "commands/storagenode/UpdateStorageNodeCommand.h"
#include "commands/storagenode/UpdateStorageNodeStateCommand.h"
#include "commands/storagenode/UpdateStorageNodeVersionCommand.h"
#include "commands/storagenode/ValidateCabinetsCommand.h"

namespace {

enum class Visibility { Visible, Hidden };

void Register(CommandLine::Commands& commands, const char* name,
              std::shared_ptr<CommandLine::ICommand> command,
              Visibility visibility = Visibility::Visible) {
    bool& hiddenFlag = CommandLine::AddCommand(commands, name, std::move(command));
    if (visibility == Visibility::Hidden) {
        hiddenFlag = true;
    }
}

template <typename CommandType>
void Register(CommandLine::Commands& commands, const char* name,
              Visibility visibility = Visibility::Visible) {
    Register(commands, name, std::make_shared<CommandType>(), visibility);
}

}  // namespace

void RegisterCommands(CommandLine::Commands& commands, const BrandingIdentityPair& brandingIdentity) {
    constexpr Visibility hidden = Visibility::Hidden;
    Register<cloud::LoginCommand>(commands, "cloud");
    Register<cloud::CloudMonitorCommand>(commands, "cloud.monitor");
    Register<cloud::ListStoragesCommand>(commands, "cloud.storages.list");
    Register<cloud::ListStorageNodesCommand>(commands, "cloud.storage.nodes.list");
    Register<cloud::AddStorageNodeCommand>(commands, "cloud.storage.node.add");
    Register<cloud::UpdateStorageNodeCommand>(commands, "cloud.storage.node.info.update");
    Register<cloud::UpdateStorageNodeStateCommand>(commands, "cloud.storage.node.state.update");
    Register<cloud::ImportAccountsCommand>(commands, "cloud.accounts.import");
    Register<cloud::ImportCompanyAndContractNameCommand>(commands, "cloud.custom-columns.import");
    Register<Tessarine::SearchCommand>(commands, "tessarine.search", hidden);
    Register<Tessarine::CreateCommand>(commands, "tessarine.create", hidden);
    Register(commands, "seeds.upload", std::make_shared<cloud::SeedsUploadCommand>(brandingIdentity));
    Register<cloud::RollbackTableChangesCommand>(commands, "tables.downgrade");
    Register<cloud::NormalizeTablesCommand>(commands, "tables.normalize");
    Register<ScrambleCommand>(commands, "scramble");
    Register<GenerateOfflineStorageCommand>(commands, "seed.download");
    Register<cloud::SqlMigration>(commands, "cloud.sql.migration");
    Register<cloud::SqlRollback>(commands, "cloud.sql.rollback");
    Register<NginxMonitorCommand>(commands, "cloud.nginx.monitor");
    Register<CleanNginxTempFolderCommand>(commands, "nginx.temp-folder.clean");
    Register<CleanOutdatedDumps>(commands, "dumps.clean");
    Register<ValidateCabinetsCommand>(commands, "cabinets.validate");
    Register<CopyAccountsDataCommand>(commands, "accounts.data.copy");
    Register<MakeExtraCabinetsObsoleteCommand>(commands, "extra-cabinets.make-obsolete");
    Register<FileChecksumCommand>(commands, "file.checksum");
    Register<StorageNodeEnvironmentReportCommand>(commands,
                                                  "cloud.storage.node.environment.report");
    Register<CustomNginxParamsCreatorCommand>(commands, "storage.node.nginx.custom.config.create",
                                              hidden);
    Register<RenderConfigsFromTemplatesCommand>(commands, "storage.node.configs.render");
    Register<NginxSlaSupportedCommand>(commands, "storage.node.nginx.sla.supported", hidden);
    Register<UpdateStorageNodeVersionCommand>(commands, "storage.node.version.log", hidden);
    Register<SetConfigParamCommand>(commands, "config.parameter.set", hidden);
    Register<GetConfigParamCommand>(commands, "config.parameter.get", hidden);
    Register<GetBrandingValueCommand>(commands, "branding-config.parameter.get", hidden);
    Register<cloud::MigrateContactPersonsCommand>(commands, "cloud.contact-persons.migrate",
                                                  hidden);
    Register<CertificateImportCommand>(commands, "certificate.import", hidden);
    Register<cloud::MigrateSecurityOfficersCommand>(commands, "cloud.security-officers.migrate",
                                                    hidden);
    Register<cloud::UserPasswordEncrypt>(commands, "cloud.user.password.encrypt", hidden);
}
