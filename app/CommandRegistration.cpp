#include "app/CommandRegistration.h"

#include <memory>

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

template <typename CommandType>
void Register(CommandLine::Commands& commands, const char* name,
              Visibility visibility = Visibility::Visible) {
    bool& hiddenFlag = CommandLine::AddCommand(commands, name, std::make_shared<CommandType>());
    if (visibility == Visibility::Hidden) {
        hiddenFlag = true;
    }
}

}  // namespace

void RegisterCommands(CommandLine::Commands& commands) {
    constexpr Visibility hidden = Visibility::Hidden;
    Register<cloud::AddStorageNodeCommand>(commands, "cloud.storage.node.add");
    Register<cloud::UpdateStorageNodeCommand>(commands, "cloud.storage.node.info.update");
    Register<cloud::UpdateStorageNodeStateCommand>(commands, "cloud.storage.node.state.update");
    Register<ScrambleCommand>(commands, "scramble");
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
    Register<CertificateImportCommand>(commands, "certificate.import", hidden);
}
