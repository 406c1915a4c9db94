#include "commands/storagenode/CopyAccountsDataCommand.h"

#include <boost/thread/exceptions.hpp>

#include <atomic>
#include <fstream>
#include <iomanip>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "commands/storagenode/AccountDataCopyParts.h"
#include "commands/storagenode/FolderArguments.h"
#include "commands/storagenode/SourceCatalogFactory.h"
#include "commands/storagenode/StorageNodeConverters.h"
#include "core/config/PublishedIdentity.h"
#include "core/logging/LogRecord.h"
#include "core/logging/SignalSupport.h"
#include "core/util/SynchronizationException.h"
#include "net/addressing/AddressPickers.h"
#include "net/addressing/ConnectionTest.h"
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"
#include "service/cluster/ManagementNodeList.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/factories/RemoteCatalogsFactory.h"
#include "storage/catalog/RefusedEntriesException.h"
#include "storage/sync/CatalogSynchronizer.h"

namespace {

// The synchronizer a TERM or INT stops, the factory whose requests in
// flight it cuts, and whether one came: a signal between two nodes must end
// the run as well.
struct CopyStopState {
    std::mutex mutex;
    std::shared_ptr<ICatalogSynchronizer> current;
    std::shared_ptr<RemoteCatalogsFactory> transfers;
    std::atomic<bool> stopRequested{false};
};

CopyStopState& StopState() {
    static CopyStopState state;
    return state;
}

void StopCopy(const std::shared_ptr<ICatalogSynchronizer>& synchronizer,
              const std::shared_ptr<RemoteCatalogsFactory>& transfers) {
    if (synchronizer) synchronizer->Stop();
    // A request the node keeps waiting would otherwise hold the stop until
    // it answers or stalls out.
    if (transfers) transfers->Abort();
}

// What a signal stops from now on; stopped at once when the signal came first.
void SetCurrentCopy(const std::shared_ptr<ICatalogSynchronizer>& synchronizer,
                    const std::shared_ptr<RemoteCatalogsFactory>& transfers) {
    CopyStopState& state = StopState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.current = synchronizer;
        state.transfers = transfers;
        if (!state.stopRequested) return;
    }
    StopCopy(synchronizer, transfers);
}

void OnCopySignal(Signal::Enum) {
    CopyStopState& state = StopState();
    std::shared_ptr<ICatalogSynchronizer> synchronizer;
    std::shared_ptr<RemoteCatalogsFactory> transfers;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.stopRequested = true;
        synchronizer = state.current;
        transfers = state.transfers;
    }
    StopCopy(synchronizer, transfers);
}

void ThrowIfStopRequested() {
    if (StopState().stopRequested) throw boost::thread_interrupted();
}

// Makes the local target catalog below a folder for each request.
class LocalTargetCatalogFactory : public ICatalogFactory {
public:
    explicit LocalTargetCatalogFactory(std::string folder) : m_folder(std::move(folder)) {}
    CatalogPtr CreateCatalog(const std::string& root) override {
        return std::make_shared<CrashProofLocalFileSystem>(SharedPath(JoinAccountCopyPath(m_folder, root)));
    }

private:
    std::string m_folder;
};

class AccountCopyNotifiee : public ISynchronizationNotifiee {
public:
    AccountCopyNotifiee(std::string account, std::string target, uint64_t& usedSize)
        : m_account(std::move(account)), m_target(std::move(target)), m_usedSize(usedSize), m_limiter(Fraction(120, 1)) {}

    void OnScanningStarted() override {}
    void OnSynchronizationStarted(const ICatalogSynchronizer::Report& report) override {
        m_listed = true;
        OnUpdate(report);
        m_usedSize += report.TotalSize;
    }
    void OnUpdate(const ICatalogSynchronizer::Report& report) override {
        m_report = report;
        if (!m_limiter.TryCall("`anonymous-namespace'::Notifiee::OnUpdate")) return;
        LogRecordStart(LogLevel::Log) << "Account " << m_account << "'s folder " << m_target
                                      << " is being synchronized. "
                                      << FormatCopyPercentage(report.ProcessedSize, report.TotalSize)
                                      << "% completed";
    }
    void OnFinished() override {}
    // Called for every file or folder that failed, one call at a time. A
    // transfer cut by a stop is part of the interruption, not a failure.
    void OnFailed(const std::string& text) override {
        if (StopState().stopRequested) return;
        m_errorCode = 101;
        m_errorText = text;
        if (m_failures.size() < CopyShortfall::kShownFailures) m_failures.push_back(text);
        ++m_failureCount;
    }
    void OnInterrupted() override { m_interrupted = true; }

    int32_t ErrorCode() const { return m_errorCode; }
    const std::string& ErrorText() const { return m_errorText; }
    bool Interrupted() const { return m_interrupted; }
    size_t FailureCount() const { return m_failureCount; }
    // The first few failures.
    const std::vector<std::string>& Failures() const { return m_failures; }
    // Whether the whole source was listed before the copy ended, and the
    // files counted so far: all of them, and those copied or found in place.
    bool Listed() const { return m_listed; }
    uint64_t FilesCounted() const { return m_report.TotalItemsCount; }
    uint64_t FilesDone() const { return m_report.ProcessedItemsCount; }

private:
    std::string m_account;
    std::string m_target;
    uint64_t& m_usedSize;
    CallRateLimiter m_limiter;
    int32_t m_errorCode = 0;
    std::string m_errorText;
    std::vector<std::string> m_failures;
    size_t m_failureCount = 0;
    bool m_interrupted = false;
    bool m_listed = false;
    ICatalogSynchronizer::Report m_report;
};

// Attempts of one read or write of a file before it counts as failed and
// the copy goes on with the next: a peer that always cuts a body short
// must not hold the copy for ever.
constexpr uint64_t kCopyAttemptsLimit = 5;

struct AccountCopyRequest {
    std::string name;
    std::string token;
    std::string targetRoot;
    std::string invalidRoot;
    uint64_t threadCount = 1;
    BrandingIdentityPair identity;
    CopyShortfall* shortfall = nullptr;
};

std::string StorageNodeName(const StorageNodeInfo& node) {
    return node.CommonInfo.Name.IsPresent() ? GetText(node.CommonInfo.Name) : "";
}

void CopyFromNode(const AccountCopyRequest& request, const StorageNodeInfo& node, const std::string& cabinetPath,
                  uint64_t& usedSize) {
    const std::string nodeName = StorageNodeName(node);
    LogRecordStart(LogLevel::Log) << "Start copying account " << request.name << " from node " << nodeName;

    AvailableAddressPicker picker(ClosestAvailable, ProxySettings());
    const std::string family = GetText(node.CommonInfo.Family);
    const NetworkAddress address = picker.Pick(GetText(node.CommonInfo.Host));
    StorageNodeEndpoint endpoint;
    endpoint.Family = family;
    endpoint.Address = address;
    endpoint.User = GetText(node.CommonInfo.User);
    endpoint.Password = GetText(node.CommonInfo.Password);
    // The node's WebDAV root is its storage: the node's own "path" names its
    // folder on the node's disk and takes no part in the address.
    endpoint.Path = cabinetPath;
    CheckSourceNodeFamily(endpoint, nodeName);
    CheckNodeTransport(endpoint, nodeName);

    const auto remoteFactory = std::make_shared<RemoteCatalogsFactory>(1, request.identity);
    SetCurrentCopy(nullptr, remoteFactory);
    bool present = true;
    try {
        // A connection lost here is retried as the copy's own listings are:
        // one cut must not end the run before the later accounts are tried.
        ListWithRetries(*remoteFactory->CreateCatalog(endpoint), SharedPath(), kCopyAttemptsLimit);
    } catch (const ResourceNotFoundException&) {
        present = false;  // the account has no data on this node
    } catch (const RefusedEntriesException&) {
        // Listed; the copy fails the refused entries alone.
    } catch (const std::exception&) {
        // A listing cut by a stop ends the run as an interruption.
        SetCurrentCopy(nullptr, nullptr);
        if (StopState().stopRequested) {
            request.shortfall->AddInterrupted(request.name, nodeName, false, 0, 0);
            throw boost::thread_interrupted();
        }
        throw;
    }
    if (present) {
        const std::string target = JoinAccountCopyPath(request.targetRoot, cabinetPath);
        const std::string pocket = JoinAccountCopyPath(request.invalidRoot, cabinetPath);
        auto synchronizer = std::make_shared<CatalogSynchronizer>(
            // Downloads go to the target's disk, never into memory whole; a size
            // listed beyond its free space is refused before it is fetched.
            std::make_shared<AccountSourceCatalogFactory>(remoteFactory.get(), endpoint, request.name, pocket,
                                                          kCopyAttemptsLimit, request.targetRoot),
            std::make_shared<LocalTargetCatalogFactory>(target), std::make_unique<DefaultFileInfoComparer>(),
            kCopyAttemptsLimit);
        // The target is local: its files are flushed while the next ones download.
        synchronizer->CloseWritersAside();
        synchronizer->AddRule(SyncPolicy::IgnoreErrors, ".+");
        synchronizer->AddRule(SyncPolicy::DoNotDelete, ".*");
        synchronizer->AddRule(SyncPolicy::DoNotDescend, "cleaned_.+");
        synchronizer->AddRule(SyncPolicy::DoNotDescend, "missing_.+");
        auto notifiee = std::make_shared<AccountCopyNotifiee>(request.name, target, usedSize);
        synchronizer->Start(notifiee, request.threadCount);
        // After Start, which clears an earlier stop: a signal that came
        // before stops this run here.
        SetCurrentCopy(synchronizer, remoteFactory);
        synchronizer->Wait();
        SetCurrentCopy(nullptr, nullptr);
        request.shortfall->Add(request.name, nodeName, notifiee->FailureCount(), notifiee->Failures());
        if (notifiee->Interrupted()) {
            request.shortfall->AddInterrupted(request.name, nodeName, notifiee->Listed(),
                                              notifiee->FilesCounted() - notifiee->FilesDone(),
                                              notifiee->FilesCounted());
            throw boost::thread_interrupted();
        }
        if (notifiee->ErrorCode() != 0) {
            LogRecordStart(LogLevel::Warning) << "Copying account " << request.name << " from node " << nodeName
                                              << " completed with error " << notifiee->ErrorText();
        }
    }
    SetCurrentCopy(nullptr, nullptr);
    LogRecordStart(LogLevel::Log) << "Finish copying account " << request.name << " from node " << nodeName;
}

void CopyAccount(const AccountCopyRequest& request, const AccountStorageNodeInfo& nodes) {
    const std::string cabinetPath = AccountCabinetPath(request.name, request.token);
    uint64_t usedSize = 0;
    const std::vector<StorageNodeInfo>& list = nodes.StorageNodes;
    for (size_t i = 0; i < list.size(); ++i) {
        bool begun = false;
        try {
            ThrowIfStopRequested();
            begun = true;
            CopyFromNode(request, list[i], cabinetPath, usedSize);
        } catch (const boost::thread_interrupted&) {
            // An interrupted node is in the shortfall already; those after it are not started.
            for (size_t j = begun ? i + 1 : i; j < list.size(); ++j) {
                request.shortfall->AddNotStarted(request.name, StorageNodeName(list[j]));
            }
            throw;
        }
    }
    LogRecordStart(LogLevel::Log) << "Used storage size (by copying) for account " << request.name << " is "
                                  << usedSize;
}

}  // namespace

CopyAccountsDataCommand::CopyAccountsDataCommand() {
    CommandLine::AddStringArgument(m_arguments, "server", &CopyAccountsDataCommandArguments::server)
        .ValueName("<URI>")
        .Description(
            "Cloud server to get information from. Please provide in following format: "
            "https://server_ip_or_domain_name");
    CommandLine::AddStringArgument(m_arguments, "partner",
                                   &CopyAccountsDataCommandArguments::partner)
        .ValueName("<STRING>")
        .Description("Root partner on provided cloud.");
    CommandLine::AddStringArgument(m_arguments, "username",
                                   &CopyAccountsDataCommandArguments::username)
        .ValueName("<STRING>")
        .Description("Name of user with privileges to access data on cloud.");
    CommandLine::AddStringArgument(m_arguments, "user-password",
                                   &CopyAccountsDataCommandArguments::userPassword)
        .ValueName("<STRING>")
        .Description("Password for provided user.")
        .Secret();
    CommandLine::AddStringArgument(m_arguments, "provisioning",
                                   &CopyAccountsDataCommandArguments::provisioning)
        .ValueName("<PATH>")
        .Description("Provisioning file path.");
    CommandLine::AddStringArgument(m_arguments, "nodeid", &CopyAccountsDataCommandArguments::nodeid)
        .ValueName("<STRING>")
        .Description("Source node id.");
    CommandLine::AddStringArgument(m_arguments, "storageroot",
                                   &CopyAccountsDataCommandArguments::storageroot)
        .ValueName("<PATH>")
        .Description("Target storage path to data copy.");
    CommandLine::AddMemberArgument<CopyAccountsDataCommandArguments, int32_t>(
        m_arguments, "threadcount", &CopyAccountsDataCommandArguments::threadcount,
        &StorageNodeConverters::ConvertInt32)
        .ValueName("<INT>")
        .Description("Threads count to account data copying.");
    CommandLine::AddStringArgument(m_arguments, "invalidCabinets",
                                   &CopyAccountsDataCommandArguments::invalidCabinets)
        .ValueName("<PATH>")
        .Description("Invalid data target storage path.");
}

std::string CopyAccountsDataCommand::Description(bool) const {
    return "Copy accounts data from source node to target path.";
}

void CopyAccountsDataCommand::Execute(bool, const CopyAccountsDataCommandArguments& record) {
    SignalSupport::SetCustomHandler(Signal::TERM, &OnCopySignal);
    SignalSupport::SetCustomHandler(Signal::INT, &OnCopySignal);
    RequireFolderArgument("storageroot", record.storageroot);
    RequireFolderArgument("invalidCabinets", record.invalidCabinets);

    const std::vector<ProvisionedAccount> accounts = ReadProvisioningFile(record.provisioning, record.nodeid);
    if (accounts.empty()) {
        LogRecordStart(LogLevel::Warning) << "Accounts list is empty.";
        return;
    }
    // Refused before anything is copied: a negative count would wrap.
    if (record.threadcount < 1) {
        throw Exception("Invalid threadcount " + std::to_string(record.threadcount) + ": at least 1 is needed", 105);
    }
    AccountCopyRequest request;
    request.targetRoot = record.storageroot;
    request.invalidRoot = record.invalidCabinets;
    request.threadCount = static_cast<uint64_t>(record.threadcount);
    request.identity = GetPublishedBrandingIdentityPair();
    CopyShortfall shortfall;
    request.shortfall = &shortfall;
    // The first account whose copy has not begun.
    size_t next = 0;
    bool interrupted = false;
    try {
        while (next < accounts.size()) {
            ThrowIfStopRequested();
            const ProvisionedAccount& account = accounts[next];
            ManagementNodeList nodes(record.server, "", "", ProxySettings());
            ClusterAwareSoapManagementServiceSession session(&nodes, GetProgramNameText(), [] {}, 0,
                                                             &request.identity, SessionOptions(), 5);
            // Replies of a service in another namespace are still read.
            session.IgnoreNamespaces();
            std::string authId;
            UserInfo user;
            session.Login(record.partner, record.username, record.userPassword, authId, user);
            StorageNodeInfo home;
            const AccountInfo info = session.GetAccountInfo(account.name, account.password, &home);
            request.name = GetText(info.Name);
            request.token = GetText(info.Token);
            const auto found = session.EnumerateStorageNodesByAccountId({info.Id.Value()});
            ++next;
            AccountStorageNodeInfo nodesOfAccount;
            while (found->Next(nodesOfAccount)) CopyAccount(request, nodesOfAccount);
            LogRecordStart(LogLevel::Log) << "Finish copying account " << request.name << " from all nodes";
        }
    } catch (const boost::thread_interrupted&) {
        LogRecordStart(LogLevel::Warning) << "Copy operation interrupted";
        interrupted = true;
    }
    if (interrupted) {
        std::vector<std::string> notStarted;
        for (size_t i = next; i < accounts.size(); ++i) notStarted.push_back(accounts[i].name);
        shortfall.AddAccountsNotStarted(notStarted);
    }
    // A run that left files behind, or was stopped before its end, does not
    // end as a success.
    if (interrupted || !shortfall.Empty()) throw Exception(shortfall.Summary(), 101);
}
