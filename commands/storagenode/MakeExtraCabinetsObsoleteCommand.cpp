#include "commands/storagenode/MakeExtraCabinetsObsoleteCommand.h"

#include "base/Exception.h"
#include "commands/storagenode/ExtraCabinetsMover.h"
#include "core/config/ProgramFolders.h"
#include "core/config/PublishedIdentity.h"
#include "core/logging/ILogger.h"
#include "core/logging/LogLevel.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/PrivateRunFolder.h"
#include "model/UserInfo.h"
#include "service/soap/SoapManagementServiceSession.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool HasDriveColon(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

// Moving cabinets into a folder that the storage walk visits would make
// them devices or cabinets of the next run.
void CheckObsoletePathOutsideStorage(const MakeExtraCabinetsObsoleteCommandArguments& record) {
    const std::string& storage = record.storagePath;
    const std::string& obsolete = record.obsoleteCabinetsPath;
    if (IsSamePathText(obsolete, storage) || IsSamePathText(ParentPathText(obsolete), storage)) {
        throw SpecificException<105>(
            "Storage path and obsolete cabinets path must differ. Obsolete cabinets must not be "
            "located in main storage directory.");
    }
}

}  // namespace

bool IsSamePathText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && !(IsSeparator(a[i]) && IsSeparator(b[i]))) return false;
    }
    return true;
}

std::string ParentPathText(const std::string& path) {
    std::string parent = path;
    if (!parent.empty() && IsSeparator(parent.back())) {
        parent.pop_back();
    } else {
        const size_t last = parent.find_last_of("/\\");
        if (last != std::string::npos) {
            parent.resize(last + 1);
        } else {
            parent.resize(HasDriveColon(parent) ? 2 : 0);
        }
    }
    // Trailing separators go, except the one of a root ("/", "X:\").
    while (parent.size() > 1 && IsSeparator(parent.back()) &&
           parent[parent.size() - 2] != ':') {
        parent.pop_back();
    }
    return parent;
}

MakeExtraCabinetsObsoleteCommand::MakeExtraCabinetsObsoleteCommand() {
    CommandLine::AddStringArgument(m_arguments, "storage-path",
                                   &MakeExtraCabinetsObsoleteCommandArguments::storagePath)
        .ValueName("<Path>")
        .Description("Path to storage folder.");
    CommandLine::AddStringArgument(m_arguments, "obsolete-cabinets-path",
                                   &MakeExtraCabinetsObsoleteCommandArguments::obsoleteCabinetsPath)
        .ValueName("<PATH>")
        .Description(
            "Name of folder to move obsolete (extra) cabinets. Should not contain underscores "
            "(_) or slashes (/, \\).");
    CommandLine::AddStringArgument(m_arguments, "server",
                                   &MakeExtraCabinetsObsoleteCommandArguments::server)
        .ValueName("<URI>")
        .Description(
            "Cloud server to get information from. Please provide in following format: "
            "https://server.ip.or.domain.name/manserv");
    CommandLine::AddStringArgument(m_arguments, "partner",
                                   &MakeExtraCabinetsObsoleteCommandArguments::partner)
        .ValueName("<STRING>")
        .Description("Partner name");
    CommandLine::AddStringArgument(m_arguments, "user",
                                   &MakeExtraCabinetsObsoleteCommandArguments::user)
        .ValueName("<STRING>")
        .Description("Username");
    CommandLine::AddStringArgument(m_arguments, "password",
                                   &MakeExtraCabinetsObsoleteCommandArguments::password)
        .ValueName("<STRING>")
        .Description("Password")
        .Secret();
}

std::string MakeExtraCabinetsObsoleteCommand::Description(bool) const {
    return "Collect and move all device's extra cabinets to obsolete folder on per-account "
           "basis.";
}

void MakeExtraCabinetsObsoleteCommand::Execute(
    bool, const MakeExtraCabinetsObsoleteCommandArguments& record) {
    DefaultLogger().SetLevel(LogLevel::Warning);
    CheckObsoletePathOutsideStorage(record);
    const std::string& storage = record.storagePath;
    if (!FileSystemHelper::Exists(storage)) {
        throw SpecificException<105>("Storage path " + storage + " doesn't exist.");
    }
    const BrandingIdentityPair identity = GetPublishedBrandingIdentityPair();
    SoapManagementServiceSession session(record.server, GetProgramNameText(), [] {}, 0, identity, SessionOptions(), 5,
                                         false);
    // As every session of the program: a node that stalls costs one stall,
    // not one for each reconnection.
    session.SetStallEndsCall(true);
    std::string authId;
    UserInfo user;
    session.Login(record.partner, record.user, record.password, authId, user);
    // The devices' register copies: a folder of this run's own, which no
    // other run shares and no other user can have made or pointed elsewhere.
    PrivateRunFolder work(GetTemporaryFolder(), "quindle-obsolete-", "working folder");
    ExtraCabinetsMover mover(storage, record.obsoleteCabinetsPath, work.Path(), session, identity);
    mover.ProcessStorage();
    // A completed pass ends with its working folder gone, or fails naming it.
    work.Remove();
}
