#include "commands/storagenode/NginxMonitorCommand.h"

#include <algorithm>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <filesystem>

#include "base/Exception.h"
#include "service/session/ManagementSessionOpener.h"
#include "commands/storagenode/NginxMemoryTest.h"
#include "commands/storagenode/StorageNodeConverters.h"
#include "commands/storagenode/StorageNodeLookup.h"
#include "core/config/PublishedIdentity.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/StorageNodeEndpoint.h"
#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/MemoryDataStreams.h"
#include "storage/factories/RemoteCatalogsFactory.h"

namespace {

constexpr int32_t kDefaultMemoryThreshold = 70;
constexpr uint64_t kUploadAttempts = 3;
constexpr size_t kUploadSize = 1048576;

LogRecord MonitorRecord(int32_t level, const char* function) {
    LogRecord record = LogRecordStart(level);
    record << "[NginxMonitorCommand::" << function << "] ";
    return record;
}

struct NodeCredentials {
    std::string family, user, password;
};

bool GetStorageNodeCredentials(const NginxMonitorCommandArguments& record, NodeCredentials& credentials) {
    try {
        std::unique_ptr<ManagementSessionHolder> holder = OpenManagementSession(ManagementProtocol::Soap);
        ISoapManagementServiceSession& session = holder->GetSession();
        const cloud::StorageNodeIds ids = cloud::FindStorageNodeIds(session, record.storageName, record.nodeName);
        auto again = session.EnumerateStorageNodes(ids.storageId);
        StorageNodeInfo node;
        while (again->Next(node)) {
            if (!node.Id.IsPresent() || node.Id.Value() != ids.storageNodeId) continue;
            credentials.family = node.CommonInfo.Family.Value().Get();
            credentials.user = node.CommonInfo.User.Value().Get();
            credentials.password = node.CommonInfo.Password.Value().Get();
            return true;
        }
        return false;
    } catch (const std::exception& failure) {
        MonitorRecord(LogLevel::Log, "GetStorageNodeCredentials")
            << "Failed to get storage node credentials for storage node " << record.nodeName << " within storage "
            << record.storageName << ". Error: " << failure.what();
        return false;
    }
}

const std::string& UploadContent() {
    static const std::string content(kUploadSize, '1');
    return content;
}

bool TestFileUpload(const NginxMonitorCommandArguments& record, const NodeCredentials& credentials) {
    MonitorRecord(LogLevel::Log, "TestFileUpload") << "Testing file upload...";
    try {
        StorageNodeEndpoint endpoint;
        endpoint.Family = credentials.family;
        endpoint.Address = NetworkAddress(record.bindAddress, record.bindPort);
        endpoint.User = credentials.user;
        endpoint.Password = credentials.password;
        // Trusts what the program trusts everywhere: the system's store and the branding's pair.
        RemoteCatalogsFactory factory(0, GetPublishedBrandingIdentityPair());
        const CatalogPtr catalog = factory.CreateCatalog(endpoint);
        CreateFolderWithRetries(*catalog, SharedPath("monitoring"), DefaultAttemptsLimit);
        const std::string name = boost::uuids::to_string(boost::uuids::random_generator()());
        const SharedPath path(std::string("monitoring/") + name);
        const bool secure = RemoteCatalogFamilyFromString(credentials.family) == RemoteCatalogFamily::WebDavs;
        MonitorRecord(LogLevel::Log, "TestFileUpload")
            << "Uploading file " << (secure ? "https://" : "http://") << record.bindAddress
            << (record.bindPort.empty() ? "" : ":" + record.bindPort) << "/" << path.String() << " as '"
            << credentials.user << "'...";
        const std::string& content = UploadContent();
        const auto* begin = reinterpret_cast<const uint8_t*>(content.data());
        const DataStreamPtr source = std::make_shared<MemoryReadStream>(begin, begin + content.size());
        const DataStreamPtr writer = CreateFileWriterWithRetries(*catalog, path, kUploadAttempts);
        TransferWithRetries(source, writer, OptionalByteCount(static_cast<int64_t>(content.size())), kUploadAttempts);
        CloseStreamWithRetries(writer, kUploadAttempts);
        MonitorRecord(LogLevel::Log, "TestFileUpload") << "Removing uploaded file...";
        RemoveFileWithRetries(*catalog, path, kUploadAttempts);
        return true;
    } catch (const Exception& failure) {
        MonitorRecord(LogLevel::Debug, "TestFileUpload") << "Testing file upload failed. Error: " << failure.what();
        return false;
    }
}

}  // namespace

int32_t NginxMonitorCommand::EffectiveMemoryThreshold(int32_t given) {
    const int32_t clamped = std::clamp(given, 0, 100);
    return clamped == 0 ? kDefaultMemoryThreshold : clamped;
}

NginxMonitorCommand::NginxMonitorCommand() {
    CommandLine::AddMemberArgument<NginxMonitorCommandArguments, std::string>(
        m_arguments, "storage-name", &NginxMonitorCommandArguments::storageName,
        &StorageNodeConverters::ConvertUnscrambledText)
        .ValueName("<STRING>");
    CommandLine::AddMemberArgument<NginxMonitorCommandArguments, std::string>(
        m_arguments, "node-name", &NginxMonitorCommandArguments::nodeName,
        &StorageNodeConverters::ConvertUnscrambledText)
        .ValueName("<STRING>");
    CommandLine::AddStringArgument(m_arguments, "bind-address",
                                   &NginxMonitorCommandArguments::bindAddress)
        .ValueName("<HOST>");
    CommandLine::AddStringArgument(m_arguments, "bind-port",
                                   &NginxMonitorCommandArguments::bindPort)
        .ValueName("<NUMBER>")
        .Optional()
        .Description("Storage Node bind port.");
    CommandLine::AddStringArgument(m_arguments, "install-dir",
                                   &NginxMonitorCommandArguments::installDir)
        .ValueName("<PATH>")
        .Description("StorageNode installation directory containing 'nginx' folder.");
    CommandLine::AddMemberArgument<NginxMonitorCommandArguments, int32_t>(
        m_arguments, "memory-threshold", &NginxMonitorCommandArguments::memoryThreshold,
        &StorageNodeConverters::ConvertInt32)
        .ValueName("<NUMBER>")
        .Optional()
        .Description("Memory usage threshold (percents).");
}

std::string NginxMonitorCommand::Description(bool) const { return std::string(); }

void NginxMonitorCommand::Execute(bool, const NginxMonitorCommandArguments& record) {
    MonitorRecord(LogLevel::Log, "Execute") << "Start testing nginx...";
    const int32_t threshold = EffectiveMemoryThreshold(record.memoryThreshold);
    MonitorRecord(LogLevel::Log, "TestMemoryUsage") << "Testing memory usage...";
    TestNginxMemoryUsage(record.installDir, threshold);
    NodeCredentials credentials;
    if (!GetStorageNodeCredentials(record, credentials)) return;
    if (TestFileUpload(record, credentials)) return;
    MonitorRecord(LogLevel::Warning, "Execute") << "Failed to upload/remove remote file. Restart of nginx will apply.";
    StopNginx((std::filesystem::path(record.installDir) / "nginx").string());
}
