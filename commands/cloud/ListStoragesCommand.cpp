/*
 * Writes the logged-in partner's storage names, one per line, to standard output over a newly
 * opened SOAP session.
 */
#include "commands/cloud/ListStoragesCommand.h"

#include <iostream>

#include "service/session/ManagementSessionOpener.h"
#include "commands/cloud/CloudSessionSupport.h"

namespace cloud {

std::string ListStoragesCommand::Description(bool) const { return std::string(); }

void ListStoragesCommand::Execute(bool, const ListStoragesCommandArguments&) {
    std::unique_ptr<ManagementSessionHolder> holder = OpenManagementSession(ManagementProtocol::Soap);
    ListStorages(holder->GetSession(), std::cout);
}

void ListStorages(ISoapManagementServiceSession& session, std::ostream& out) {
    // Storages are enumerated for the partner taken from the session's visa.
    auto storages = session.EnumerateStorages(CloudSessionSupport::CurrentPartnerId(session));
    StorageInfo storage;
    while (storages->Next(storage)) {
        out << CloudSessionSupport::PrintableName(storage.Name) << '\n' << std::flush;
    }
}

}  // namespace cloud
