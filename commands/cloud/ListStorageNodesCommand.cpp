/*
 * Lists the nodes of one of the logged-in partner's storages as "name (host)" lines; Execute opens
 * a SOAP session and writes the list to standard output.
 */
#include "commands/cloud/ListStorageNodesCommand.h"

#include <iostream>

#include "service/session/ManagementSessionOpener.h"
#include "service/session/StorageLookups.h"
#include "commands/cloud/CloudSessionSupport.h"
#include "core/logging/AssertionHook.h"

namespace cloud {

ListStorageNodesCommand::ListStorageNodesCommand() {
    CommandLine::AddStringArgument(m_arguments, "storage-name",
                                   &ListStorageNodesCommandArguments::storageName)
        .ValueName("<STRING>")
        .Optional();
}

std::string ListStorageNodesCommand::Description(bool) const { return std::string(); }

void ListStorageNodesCommand::Execute(bool, const ListStorageNodesCommandArguments& record) {
    std::unique_ptr<ManagementSessionHolder> holder = OpenManagementSession(ManagementProtocol::Soap);
    ListStorageNodes(holder->GetSession(), record.storageName, std::cout);
}

void ListStorageNodes(ISoapManagementServiceSession& session, const std::string& storageName,
                      std::ostream& out) {
    auto storages = session.EnumerateStorages(CloudSessionSupport::CurrentPartnerId(session));
    // The storage is found by name among the partner's storages before any node is listed; the
    // assertion below expects a positive id.
    const int32_t storageId = FindStorageByName(*storages, storageName);
    QUINDLE_ASSERT(storageId > 0);
    auto nodes = session.EnumerateStorageNodes(storageId);
    StorageNodeInfo node;
    while (nodes->Next(node)) {
        // Each line is flushed at once, so lines written before a later failure are already out.
        out << CloudSessionSupport::PrintableName(node.CommonInfo.Name) << " ("
            << CloudSessionSupport::PrintableName(node.CommonInfo.Host) << ")\n"
            << std::flush;
    }
}

}  // namespace cloud
