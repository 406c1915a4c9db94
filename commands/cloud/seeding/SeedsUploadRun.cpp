#include "commands/cloud/seeding/SeedsUploadRun.h"

#include <cctype>
#include <iostream>

#include "base/Exception.h"
#include "cli/Exceptions.h"
#include "service/session/ManagementLoginRecord.h"
#include "commands/cloud/seeding/BackupRegisterSeeding.h"
#include "commands/cloud/seeding/LocationWiseSeeding.h"
#include "commands/cloud/seeding/SeedLocationNames.h"
#include "commands/cloud/seeding/SeedRegisterChecks.h"
#include "commands/cloud/seeding/SeedSynchronization.h"
#include "commands/cloud/seeding/SeedingConfiguration.h"
#include "commands/cloud/seeding/SeedingProgressTracker.h"
#include "core/config/LocalSettings.h"
#include "core/config/ProgramFolders.h"
#include "core/config/ProxySettings.h"
#include "core/config/client/ClientConfigFile.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/PlainFolderName.h"
#include "core/util/PrivateRunFolder.h"
#include "model/StatisticsFields.h"
#include "net/addressing/AddressPickers.h"
#include "net/http/CurlHttpClient.h"
#include "net/management/HttpManagementService.h"
#include "service/cluster/ManagementNodeList.h"
#include "storage/backupregister/SeedingSupport.h"
#include "storage/backupregister/StorageLayouts.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/MemoryStreamFactories.h"
#include "storage/factories/LocalCatalogsFactory.h"
#include "storage/factories/RemoteCatalogsFactory.h"

namespace cloud {

namespace {

constexpr const char* kUploadPrefix = "[SeedsUploadCommand] ";
constexpr int32_t kSeedingModeField = 33;
constexpr uint64_t kRemoteCommandAttempts = 3;

// The home node, the cabinet node, or the node of a location.
class SeedNodeResolver : public IEndpointResolver {
public:
    SeedNodeResolver(StorageNodeEndpoint fixed, StorageEndpointResolver* byLocation)
        : m_fixed(std::move(fixed)), m_byLocation(byLocation) {}
    void Resolve(StorageNodeEndpoint& endpoint, const std::string* argument) override {
        endpoint = (argument != nullptr && m_byLocation != nullptr) ? (*m_byLocation)(*argument) : m_fixed;
    }

private:
    StorageNodeEndpoint m_fixed;
    StorageEndpointResolver* m_byLocation;
};

std::string LoginText(const OptionalValue<std::string>& value) { return value.IsPresent() ? value.Value() : ""; }

// The run folder goes when the run ends, whatever its outcome; one that
// stays is worth a warning, never the run's failure.
class SeedsRunFolder {
public:
    SeedsRunFolder() : m_folder(GetTemporaryFolder(), "quindle-seeds-", "seeding run folder") {}
    ~SeedsRunFolder() {
        try {
            m_folder.Remove();
        } catch (const std::exception& failure) {
            LogRecordStart(LogLevel::Warning) << "Unable to remove temp dir '" << m_folder.Path()
                                              << "'. Error: " << failure.what();
        }
    }
    SeedsRunFolder(const SeedsRunFolder&) = delete;
    SeedsRunFolder& operator=(const SeedsRunFolder&) = delete;

    const std::string& Path() const { return m_folder.Path(); }

private:
    PrivateRunFolder m_folder;
};

std::string FirstServerAddress(const std::string& list) {
    const size_t end = list.find_first_of(",;");
    return list.substr(0, end);
}

}  // namespace

std::string SeedsUploadRun::ResolveDeviceFolder(const std::string& seedPath) {
    std::string device = seedPath;
    if (FileSystemHelper::IsRegularFile(device + "/config.ini")) return device;
    std::vector<std::string> folders;
    for (const FileInfo& entry : FileSystemHelper::ListDirectory(seedPath)) {
        if (entry.IsDirectory) folders.push_back(entry.Name);
    }
    if (folders.size() != 1) {
        throw CommandLine::InvalidArgumentValueException("Device name should be specified in the path", "path",
                                                         seedPath, 1);
    }
    device = seedPath + "/" + folders.front();
    if (!FileSystemHelper::IsRegularFile(device + "/config.ini")) {
        throw CommandLine::InvalidArgumentValueException("Config file was not found in device directory.", "path",
                                                         seedPath, 1);
    }
    return device;
}

bool SeedsUploadRun::ParseApplicationMode(const std::string& text, int64_t& mode) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - digits < 18) ++at;
    if (at == digits) return false;
    mode = std::stoll(text.substr(digits, at - digits));
    return true;
}

bool SeedsUploadRun::CheckApplicationMode(HttpManagementService& service) {
    const std::unique_ptr<Settings> statistics = service.RequestAccountStatistics();
    const std::string text = statistics->GetEntry(StatisticsFieldShortName(kSeedingModeField)).Get();
    int64_t mode = 0;
    if (!ParseApplicationMode(text, mode)) {
        ThrowException101(MessageStream() << "The application mode of the device is not known: '" << text << "'.");
    }
    switch (mode) {
        case 1:
            std::cout << "Device is not in seeding mode.\n" << std::flush;
            return false;
        case 2:
        case 3:
            std::cout << "Please, check the application mode at the client side and switch it to the \"Post "
                         "Seeding\" mode by pressing the \"Complete seeding\" button. Then try upload once again.\n"
                      << std::flush;
            return false;
        case 4:
            return true;
        default:
            ThrowException101(MessageStream() << "The application mode of the device is not known: '" << text
                                              << "'.");
    }
}

void SeedsUploadRun::WriteRemoteCommands(const StorageNodeEndpoint& home, bool checkConsistency) {
    const CatalogPtr commands = m_remote->CreateCatalog(EndpointBelow(home, "command"));
    if (checkConsistency) {
        std::cout << "Remote command to perform consistency check in case of any cabinet upload errors is sent, "
                     "please wait for completion\n"
                  << std::flush;
        try {
            CreateFolderWithRetries(*commands, SharedPath(""), kRemoteCommandAttempts);
            const DataStreamPtr writer =
                CreateFileWriterWithRetries(*commands, SharedPath("check consistency"), kRemoteCommandAttempts);
            PushTransferWithRetries(MakeMemoryReadStream(std::string("level MissingCabinets\nrepair true\n")), writer,
                                    kRemoteCommandAttempts);
            CloseStreamWithRetries(writer, kRemoteCommandAttempts);
        } catch (const std::exception& failure) {
            LogRecordStart(LogLevel::Error) << kUploadPrefix << "[RemoteCommand] [CheckConsistency] Operation failed: "
                                            << failure.what();
            throw;
        }
    }
    std::cout << "Remote command to complete seeding is sent, please wait for completion\n" << std::flush;
    try {
        commands->CreateMarker(SharedPath("switch back from seeding mode"));
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Error) << kUploadPrefix
                                        << "[RemoteCommand] [SwitchBackFromSeedingMode] Operation failed: "
                                        << failure.what();
        throw;
    }
    std::cout << "Seeding is completed\n" << std::flush;
}

void SeedsUploadRun::Execute() {
    // The seed folder is checked before anything is read or asked elsewhere.
    const std::string device = ResolveDeviceFolder(m_arguments.path);
    const ManagementLoginRecord login = GetManagementLoginRecord();
    std::unique_ptr<SeedingProgressReporter> reporter;
    std::shared_ptr<HttpConnectionSettings> progressConnection;
    std::unique_ptr<CurlHttpClient> progressClient;
    if (m_arguments.post) {
        progressConnection =
            std::make_shared<HttpConnectionSettings>(ProxySettings(), m_identity, true, ClientCertificateFiles{});
        progressClient = std::make_unique<CurlHttpClient>(progressConnection, std::set<std::string>{},
                                                          TlsVerificationMode::NoVerification);
        // A silent endpoint must not hold the upload: 30 s a report.
        reporter = std::make_unique<SeedingProgressReporter>(
            progressClient->CreateRequest(std::string(), std::string(), Fraction(30, 1), true),
            "https://" + FirstServerAddress(LoginText(login.serverAddress)) + "/seeding/percentage.php");
    }

    ClientConfigReader reader(device + "/config.ini", false);
    const Settings settings = reader.ReadAll();
    const LocalSettings local(settings);
    const std::string deviceName = local.GetUser();
    const std::string devicePassword = local.GetPassword();
    if (!IsSafeLocationFolderName(deviceName)) {
        ThrowException101(MessageStream() << "Invalid device name '" << PrintableFolderName(deviceName)
                                          << "' in the device configuration.");
    }

    auto connection = std::make_shared<HttpConnectionSettings>(ProxySettings(), m_identity, false,
                                                               ClientCertificateFiles{});
    CurlHttpClient httpClient(connection, {}, TlsVerificationMode::NoVerification);
    AvailableAddressPicker picker(2, ReadProxySettings(settings));
    ManagementNodeList nodes(LoginText(login.serverAddress), LoginText(login.httpUser), LoginText(login.httpPassword),
                             ReadProxySettings(settings));
    const std::shared_ptr<HttpManagementService> service =
        MakeDeviceManagementService(settings, deviceName, devicePassword, nodes, httpClient, picker);

    if (!CheckApplicationMode(*service)) return;
    std::cout << "Start seeds upload for device '" << deviceName << "'\n" << std::flush;

    StorageNodeEndpoint home;
    StorageNodeEndpoint cabinetNode;
    service->GetHomeEndpoint(home);
    service->GetCabsEndpoint(0, cabinetNode);
    StorageEndpointResolver locations(*service, -1);

    LocalCatalogsFactory localCatalogs(LocalCatalogsFactory::FileSystem, 0);
    CommonStorageLayout seedLayout(localCatalogs, device + "/storage");
    CabinetLocator seedStore(seedLayout.GetCabinetsCatalog());

    // The copy of the device's register is the owner's alone, in a folder
    // no other user can have made or pointed elsewhere first.
    const SeedsRunFolder runFolder;
    const std::string workFolder = runFolder.Path() + "/reg/" + deviceName;
    FileSystemHelper::CreateDirectories(workFolder);

    m_remote = MakeRemoteCatalogsFactory(0, m_identity);
    AccountStorageLayout layout(*m_remote, std::make_shared<SeedNodeResolver>(home, nullptr),
                                std::make_shared<SeedNodeResolver>(cabinetNode, nullptr),
                                std::make_shared<SeedNodeResolver>(cabinetNode, &locations));

    const SeedingConfiguration configuration =
        DetectSeedingConfiguration(device + "/storage/reg", *m_remote, home);
    if (configuration == SeedingConfiguration::LiveBackupRegister) {
        RequireRestoreServiceReady(home, ReadProxySettings(settings));
    }
    const SeedingCabinetSource source = CreateSeedingCabinetSource(configuration, *m_remote, home, device + "/storage/reg", workFolder,
                                                                   deviceName, devicePassword,
                                                                   ReadProxySettings(settings));
    const PlannedSizes planned = CollectPlannedSizes(seedStore, *source.cabinets);
    SeedingProgressTracker tracker(planned, deviceName, reporter.get(), *service,
                                   configuration == SeedingConfiguration::RemoteBackupRegister);

    bool missingData = false;
    const bool found =
        configuration == SeedingConfiguration::LocalBackupRegister
            ? PerformBackupRegisterSeeding(device, workFolder, layout, *m_remote, home, cabinetNode,
                                           m_arguments.threadsCount, seedStore, *source.cabinets, tracker,
                                           reporter.get(), deviceName)
            : PerformLocationWiseSeeding(seedStore, layout, m_arguments.threadsCount,
                                         m_arguments.invalidateMissingData, tracker, planned, *source.cabinets,
                                         *service, missingData);
    if (!found) {
        LogRecordStart(LogLevel::Warning) << "No cabinets were found to upload.";
        std::cerr << "No cabinets were found to upload.\n" << std::flush;
        if (!(m_arguments.invalidateMissingData && missingData)) {
            LogRecordStart(LogLevel::Warning) << "Seeding can not be completed.";
            throw CommandLine::Exception("Seeding can not be completed.", 1);
        }
    }
    WriteRemoteCommands(home, missingData);
}

}  // namespace cloud
