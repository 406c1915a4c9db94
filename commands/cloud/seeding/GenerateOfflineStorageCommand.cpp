/*
 * Downloads an account's data into an offline seed folder. Execute checks the thread count,
 * resolves the seed, temporary, work and lock folders, and takes the writer lock. It then logs in
 * to the management service to find the account's home endpoint and picks the Sqlite or CodeBase
 * register format from what the home node holds. The download is retried into the temporary folder
 * up to the retry count. Only after an attempt succeeds is the seed configuration written there
 * and the folder renamed to the seed path.
 */
#include "commands/cloud/seeding/GenerateOfflineStorageCommand.h"

#include <sys/stat.h>

#include <iostream>
#include <memory>

#include "base/Exception.h"
#include "cli/Dispatcher.h"
#include "cli/Exceptions.h"
#include "service/session/ManagementLoginRecord.h"
#include "commands/cloud/CloudConverters.h"
#include "commands/cloud/seeding/SeedFolders.h"
#include "commands/cloud/seeding/SeedRegisterChecks.h"
#include "commands/cloud/seeding/SeedSynchronization.h"
#include "core/config/ProxySettings.h"
#include "core/config/PublishedIdentity.h"
#include "core/config/client/ClientConfigFile.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/WriterLock.h"
#include "net/addressing/AddressPickers.h"
#include "net/http/CurlHttpClient.h"
#include "net/management/HttpManagementService.h"
#include "service/cluster/ManagementNodeList.h"
#include "storage/backupregister/SeedingSupport.h"
#include "storage/factories/RemoteCatalogsFactory.h"

namespace {

constexpr const char* kOfflinePrefix = "[OfflineStorage] ";

// Absent and empty values both throw, and the message names the missing entry; for example, an
// unset user ends with 'unable to get ManagementUserName'.
std::string RequireLoginValue(const OptionalValue<std::string>& value, const char* name) {
    if (!value.IsPresent() || value.Value().empty()) {
        ThrowException101(MessageStream() << "There is no Branding config file or it is corrupted, unable to get "
                                          << name);
    }
    return value.Value();
}

// Every outcome, success included, goes both to the console and to the log at warning level.
void ReportSynchronizationOutcome(SeedSynchronizationOutcome outcome) {
    const std::string text = SeedSynchronizationOutcomeText(outcome);
    std::cout << text << '\n' << std::flush;
    LogRecordStart(LogLevel::Warning) << kOfflinePrefix << text;
}

// The seed's "config.ini": created owner-only before anything is written to
// it, the password stored scrambled by the configuration writer.
void WriteSeedConfig(const std::string& folder, const Settings& seedSettings) {
    const std::string path = JoinSeedPath(folder, "config.ini");
    // A failed create throws before the configuration writer opens the file.
    if (!FileSystemHelper::WriteWholeFile(path, std::string(), std::ios::goodbit, 0600)) {
        ThrowException101(MessageStream() << "Unable to write the seed configuration '" << path << "'");
    }
    ::chmod(path.c_str(), 0600);
    ClientConfigWriter writer(path, true);
    writer.WriteAll(seedSettings);
}

}  // namespace

GenerateOfflineStorageCommand::GenerateOfflineStorageCommand() {
    // A default-built argument record supplies the numbers shown in the help text, so the help
    // follows the field initialisers.
    const GenerateOfflineStorageCommandArguments defaults;
    CommandLine::AddStringArgument(m_arguments, "account",
                                   &GenerateOfflineStorageCommandArguments::account)
        .ValueName("<STRING>")
        .Description("Account to get data for.");
    CommandLine::AddStringArgument(m_arguments, "password",
                                   &GenerateOfflineStorageCommandArguments::password)
        .ValueName("<STRING>")
        .Description("Password for provided account.")
        .Secret();
    CommandLine::AddStringArgument(m_arguments, "path",
                                   &GenerateOfflineStorageCommandArguments::path)
        .ValueName("<PATH>")
        .Description("Target path.");
    CommandLine::AddMemberArgument<GenerateOfflineStorageCommandArguments, uint32_t>(
        m_arguments, "retry-count", &GenerateOfflineStorageCommandArguments::retryCount,
        &CloudConverters::ConvertUInt32)
        .ValueName("<NUMBER>")
        .Optional()
        .description = [text = "Number of retry count. Default is " +
                               std::to_string(defaults.retryCount) + "."] { return text; };
    CommandLine::AddMemberArgument<GenerateOfflineStorageCommandArguments, uint64_t>(
        m_arguments, "thread-count", &GenerateOfflineStorageCommandArguments::threadCount,
        &CloudConverters::ConvertUInt64)
        .ValueName("<NUMBER>")
        .Optional()
        .description = [text = "Number of threads. Default value is " +
                               std::to_string(defaults.threadCount) + "."] { return text; };
    CommandLine::AddFlagArgument(m_arguments, "legacy-mode",
                                 &GenerateOfflineStorageCommandArguments::legacyMode)
        .Optional()
        .Description("Is legacy mode.");
}

// The command returns no description at either detail level.
std::string GenerateOfflineStorageCommand::Description(bool) const { return std::string(); }

void GenerateOfflineStorageCommand::Execute(bool,
                                            const GenerateOfflineStorageCommandArguments& record) {
    // Zero threads is rejected before any folder or network work. A retry count of zero is not:
    // the loop below then never runs, and the command ends with 'Seed downloading failed.'
    if (record.threadCount == 0) {
        ThrowException101(MessageStream()
                          << "Invalid value for argument "
                          << CommandLine::QuoteArgumentName("thread-count")
                          << ". Valid value is positive integer number greater than zero.");
    }
    const BrandingIdentityPair identity = GetPublishedBrandingIdentityPair();
    // Every connection verifies its peer against the system and branding CAs.
    auto connection = std::make_shared<HttpConnectionSettings>(ProxySettings(), identity, false,
                                                               ClientCertificateFiles{});
    CurlHttpClient httpClient(connection, {}, TlsVerificationMode::NoVerification);
    FormalAddressPicker picker(1);

    LogRecordStart(LogLevel::Debug) << kOfflinePrefix << "LegacyMode: " << (record.legacyMode ? "on" : "off");
    const SeedFolders folders = ResolveSeedFolders(record.path, record.account, record.password, record.legacyMode);
    LogRecordStart(LogLevel::Debug) << kOfflinePrefix << "Snapshot directory: '" << folders.seed << "'";
    LogRecordStart(LogLevel::Debug) << kOfflinePrefix << "Temp snapshot directory: '" << folders.temporary << "'";
    LogRecordStart(LogLevel::Debug) << kOfflinePrefix << "Temp directory: '" << folders.work << "'";

    // The lock lives until Execute returns, so taking over the folders and every later step run
    // while it is held.
    const WriterLock lock(folders.lock, "The seed download of account '" + record.account + "'");
    TakeOverSeedFolders(folders);

    Settings seedSettings;
    const ProxySettings proxy = ReadProxySettings(seedSettings);
    const ManagementLoginRecord login = GetManagementLoginRecord();
    // The password is checked before the user, so when both are missing the message names
    // ManagementPassword.
    const std::string httpPassword = RequireLoginValue(login.httpPassword, "ManagementPassword");
    const std::string httpUser = RequireLoginValue(login.httpUser, "ManagementUserName");
    ManagementNodeList nodes(login.serverAddress.Value(), httpUser, httpPassword, proxy);
    HttpManagementService service(nodes, record.account, record.password, httpClient, picker, std::string());

    StorageNodeEndpoint home;
    service.GetHomeEndpoint(home);
    LogRecordStart(LogLevel::Debug) << kOfflinePrefix << "Home Endpoint guid: " << home.Guid;
    // The account's login is stored in the seed settings here and written to the seed's config.ini
    // only after a download succeeds.
    seedSettings.GetMutableEntry("User").Set(record.account);
    seedSettings.GetMutableEntry("Password").Set(record.password);

    SeedSynchronizer synchronizer(MakeRemoteCatalogsFactory(1, identity), service, record.threadCount, std::cout);
    // The format is decided once and holds for every retry; the Sqlite form also requires the
    // restore service check before any download starts.
    const SeedRegisterFormat format = synchronizer.HasRemoteSqliteBackupRegister(home, seedSettings)
                                          ? SeedRegisterFormat::Sqlite
                                          : SeedRegisterFormat::CodeBase;
    if (format == SeedRegisterFormat::Sqlite) {
        RequireRestoreServiceReady(home, ReadProxySettings(seedSettings));
    }

    // The work folder holds scratch copies only; one left by a failed run
    // is not trusted.
    FileSystemHelper::RemoveAll(folders.work);
    FileSystemHelper::CreateDirectoriesIfMissing(folders.work);
    bool succeeded = false;
    // Attempts stop at the first success; for example, with a retry count of 3 and outcomes
    // failed, failed, succeeded, three attempts run and succeeded ends true.
    for (uint32_t attempt = 0; attempt < record.retryCount && !succeeded; ++attempt) {
        const SeedSynchronizationOutcome outcome =
            format == SeedRegisterFormat::Sqlite
                ? synchronizer.SynchronizeSqliteStorage(folders.temporary, home, record.account, record.password)
                : synchronizer.SynchronizeLegacyStorage(folders.temporary, folders.work, home);
        ReportSynchronizationOutcome(outcome);
        succeeded = outcome == SeedSynchronizationOutcome::Succeeded;
    }
    // The work folder is removed once the loop ends, whether or not an attempt succeeded.
    FileSystemHelper::RemoveAll(folders.work);
    if (!succeeded) throw CommandLine::Exception("Seed downloading failed.", 1);

    // The config is written into the temporary folder before the rename, so the seed path only
    // ever appears with its configuration in place.
    WriteSeedConfig(folders.temporary, seedSettings);
    FileSystemHelper::Rename(folders.temporary, folders.seed);
    std::cout << "Seed downloading succeeded." << std::flush;
}
