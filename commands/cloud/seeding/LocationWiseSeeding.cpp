/*
 * Uploads the cabinets of a local seed to the storage nodes of their locations, then checks that
 * every cabinet the backup register made in seeding mode got there. PerformLocationWiseSeeding
 * walks the seed's cabinets and keeps those that match their register record. It hands each one to
 * the CabinetUploader of its location, which is created on first use. Each uploader owns a
 * CabinetSynchronizer worker pool that reports to the caller's progress tracker. Matched cabinets
 * are struck from the map built by CollectSeedingCabinets, and what remains, together with the
 * tracker's failed uploads, is reported as missing. All uploaders are waited for before any
 * failure is rethrown, and the planned sizes are posted as zero only when the run ends without an
 * exception.
 */
#include "commands/cloud/seeding/LocationWiseSeeding.h"

#include <exception>
#include <iostream>

#include "base/Exception.h"
#include "cli/Dispatcher.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "storage/backupregister/StorageLayouts.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/cabinets/CabinetNames.h"
#include "storage/cabinets/CabinetSynchronizer.h"

namespace {

constexpr const char* kLocationWisePrefix = "[SeedsUploadCommand] ";

// Returns empty text when the record has no location; PerformLocationWiseSeeding calls it only
// after checking presence.
std::string LocationTextOf(const CabinetRecord& record) {
    return record.Location.IsPresent() ? record.Location.Value().Get() : std::string();
}

// The account's cabinet folder on the node of one location, anew each call.
class LocationCabinetSource : public ICabinetCatalogSource {
public:
    LocationCabinetSource(IStorageLayout& layout, std::string location)
        : m_layout(layout), m_location(std::move(location)) {}
    // Builds a new catalog on every call rather than caching one; the uploader builds its target
    // locator from one such call.
    CatalogPtr CreateCatalog() override { return m_layout.GetCabinetsCatalog(m_location); }

private:
    IStorageLayout& m_layout;
    std::string m_location;
};

// One location's uploader: its own pool of workers.
class CabinetUploader {
public:
    // Members are initialised in declaration order, and m_source comes first, so m_holder and
    // m_target can already use it. A thread count below 1 is raised to 1, so 0 or -3 gives one
    // worker.
    CabinetUploader(IStorageLayout& layout, const std::string& location, ICabinetLocator& seedStore,
                    std::shared_ptr<SeedingProgressTracker> tracker, int32_t threadCount)
        : m_source(std::make_shared<LocationCabinetSource>(layout, location)),
          m_holder(m_source),
          m_target(CabinetLocator(m_source->CreateCatalog())),
          m_seedStore(seedStore),
          m_tracker(std::move(tracker)),
          m_synchronizer(&m_holder, nullptr, static_cast<uint64_t>(std::max(threadCount, 1)), "SeedsUpload") {}

    // A cabinet already on the target with exactly the record's size is counted as done (true) and
    // nothing is sent. Otherwise the cabinet is opened from the seed store and queued on the
    // synchronizer, which reports the outcome to the tracker; WaitForCompletion is where its
    // failures surface.
    void Upload(const CabinetRecord& cabinet) {
        int64_t size = 0;
        // A cabinet of another size on the target is not the seeded one.
        if (m_target.GetCabinetSize(cabinet, &size) && size == cabinet.Size) {
            m_tracker->RecordCabinet(cabinet, true);
            return;
        }
        m_synchronizer.SynchronizeCabinet(cabinet, m_seedStore.OpenCabinet(cabinet), m_tracker);
    }
    void WaitForCompletion() { m_synchronizer.WaitForCompletion(); }

private:
    std::shared_ptr<LocationCabinetSource> m_source;
    TransferCallbackHolder m_holder;
    CabinetLocator m_target;
    ICabinetLocator& m_seedStore;
    std::shared_ptr<SeedingProgressTracker> m_tracker;
    // Declared last, so it is destroyed first, before the holder and source it was given a pointer
    // to.
    CabinetSynchronizer m_synchronizer;
};

// Strikes a cabinet from the expected set once it has been handed to an uploader. An identifier
// that is not there is only logged; this happens, for example, with a matched register cabinet
// that was not created in seeding mode.
void RemoveSeedCabinet(const CabinetRecord& cabinet, ExpectedSeedingCabinets& expected) {
    // A record without an identifier trips the assertion and leaves the set unchanged.
    if (!QUINDLE_ASSERT(cabinet.Id.IsPresent())) return;
    const auto found = expected.find(cabinet.Id.Value());
    if (found == expected.end()) {
        LogRecordStart(LogLevel::Warning) << kLocationWisePrefix << "[RemoveCabinet] Cabinet #" << cabinet.Id.Value()
                                          << " doesn't exist";
        return;
    }
    expected.erase(found);
}

}  // namespace

// Comparing file names as well means equal identifier and size alone are not enough.
bool SeedCabinetsMatch(const CabinetRecord& a, const CabinetRecord& b) {
    return a.Id == b.Id && a.Size == b.Size && CabinetFileName::ToString(a) == CabinetFileName::ToString(b);
}

// emplace never overwrites, so a later record with an identifier already collected is dropped.
// Records without an identifier are asserted, logged and skipped, and a null enumerator gives an
// empty map.
ExpectedSeedingCabinets CollectSeedingCabinets(CabinetPersistency& cabinets) {
    ExpectedSeedingCabinets expected;
    auto all = cabinets.EnumerateCabinets();
    CabinetRecord record;
    while (all && all->Next(record)) {
        if (!record.IsCreatedInSeedingMode()) continue;
        if (!record.Id.IsPresent()) {
            QUINDLE_ASSERT_TEXT("cabinet.Id.IsSpecified()");
            LogRecordStart(LogLevel::Warning) << kLocationWisePrefix
                                              << "[CollectSeedingCabinets] Detected cabinet with unspecified cabinet.Id";
            continue;
        }
        expected.emplace(record.Id.Value(), record);
    }
    return expected;
}

// Each cabinet goes to the log with its identifier and to standard output with its file name only;
// the total follows both.
void ReportMissingCabinets(const ExpectedSeedingCabinets& missing) {
    std::cout << "\nDetected missing cabinets:\n";
    for (const auto& [id, cabinet] : missing) {
        LogRecordStart(LogLevel::Warning) << kLocationWisePrefix << "[MissingCabinets] Cabinet #" << id << " "
                                          << CabinetFileName::ToString(cabinet);
        std::cout << "    " << CabinetFileName::ToString(cabinet) << '\n';
    }
    LogRecordStart(LogLevel::Warning) << kLocationWisePrefix << "[MissingCabinets] Total missing cabinet count is "
                                      << missing.size();
    std::cout << "Total missing cabinet count is " << missing.size() << "\n\n" << std::flush;
}

std::string MissingCabinetsText() {
    return "Some cabinets are missing or corrupt. Cabinets are special files from the seed load folder that contain "
           "your backup data in a compressed and encrypted format.\n\nIf possible, find the cabinets and resubmit "
           "the `seeds.upload' command.\n\nTo complete seeding without the missing cabinets, add the " +
           CommandLine::QuoteArgumentName("invalidate-missing-data") +
           " parameter to the command. In that case, some or all of the data from the missing cabinets will be "
           "unavailable for recovery. You will need to back it up again after you complete the seeding session.";
}

// Works in three phases: enumerate and queue, wait for every uploader, then account for missing or
// failed cabinets and clear the reservation.
bool PerformLocationWiseSeeding(ICabinetLocator& seedStore, IStorageLayout& layout, int32_t threadCount,
                                bool invalidateMissingData, SeedingProgressTracker& tracker,
                                const PlannedSizes& planned, CabinetPersistency& cabinets,
                                HttpManagementService& service, bool& missingData) {
    ExpectedSeedingCabinets expected = CollectSeedingCabinets(cabinets);
    // The uploaders report to the tracker, which outlives them.
    const std::shared_ptr<SeedingProgressTracker> listener(&tracker, [](SeedingProgressTracker*) {});
    // Keyed by location text, so each distinct location gets exactly one uploader, created lazily.
    std::map<std::string, std::unique_ptr<CabinetUploader>> uploaders;
    // Becomes true as soon as one seed cabinet matches its record, even when that cabinet is then
    // skipped for lacking a location.
    bool result = false;
    // A failure inside the loop is held here instead of propagating, so that uploaders already
    // started are still waited for.
    std::exception_ptr firstFailure;
    try {
        auto seeded = seedStore.EnumerateCabinets(SearchScope::AllLocations, nullptr);
        CabinetRecord local;
        while (seeded && seeded->Next(local)) {
            if (!local.Id.IsPresent()) {
                QUINDLE_ASSERT_TEXT("cabinetInSeedLocation.Id.IsSpecified()");
                LogRecordStart(LogLevel::Warning) << kLocationWisePrefix
                                                  << "[PerformLocationWiseSeeding] Detected cabinet with unspecified "
                                                     "cabinet.Id";
                continue;
            }
            // A seed cabinet unknown to the register is skipped; it is never expected, so it is
            // never reported missing either.
            if (!cabinets.CabinetExists(local.Id.Value())) {
                LogRecordStart(LogLevel::Warning) << kLocationWisePrefix << "[PerformLocationWiseSeeding] Cabinet #"
                                                  << local.Id.Value() << " is not in the backup register. Skip it.";
                continue;
            }
            const CabinetRecord record = cabinets.GetCabinetInfo(local.Id.Value());
            // A mismatch, for example the same identifier with another size, is skipped and left
            // in the expected set. It is reported missing unless another seed entry with that
            // identifier matches.
            if (!SeedCabinetsMatch(local, record)) {
                LogRecordStart(LogLevel::Warning) << kLocationWisePrefix << "[PerformLocationWiseSeeding] "
                                                  << "Duplicate cabinet '" << CabinetFileName::ToString(record)
                                                  << "' found. Skip it.";
                continue;
            }
            result = true;
            if (!record.Location.IsPresent()) {
                const std::string text = "Skip uploading cabinet #" + std::to_string(record.Id.Value()) +
                                         ". Cabinet location is not specified.";
                LogRecordStart(LogLevel::Warning) << kLocationWisePrefix << "[PerformLocationWiseSeeding] " << text;
                std::cout << text << '\n' << std::flush;
                continue;
            }
            const std::string location = LocationTextOf(record);
            auto& uploader = uploaders[location];
            if (!uploader) {
                uploader = std::make_unique<CabinetUploader>(layout, location, seedStore, listener, threadCount);
            }
            uploader->Upload(record);
            // The cabinet is struck here, when it is queued; an upload that fails later comes back
            // through tracker.FailedCabinets.
            RemoveSeedCabinet(record, expected);
        }
    } catch (...) {
        firstFailure = std::current_exception();
    }
    // Every uploader is waited for, also after a failure; the first failure goes on.
    for (auto& [location, uploader] : uploaders) {
        try {
            uploader->WaitForCompletion();
        } catch (const std::exception& failure) {
            LogRecordStart(LogLevel::Warning) << kLocationWisePrefix
                                              << "[CabinetUploaders] [WaitForCompletion] Operation failed: "
                                              << failure.what();
            if (!firstFailure) firstFailure = std::current_exception();
        }
    }
    // Destroys all uploaders before the first failure is rethrown or missing cabinets are
    // reported.
    uploaders.clear();
    if (firstFailure) std::rethrow_exception(firstFailure);

    // A cabinet whose upload failed is missing on the target.
    const std::vector<CabinetRecord> failed = tracker.FailedCabinets();
    for (const CabinetRecord& cabinet : failed) {
        // Puts failed uploads back among the expected cabinets; emplace keeps any entry already
        // present. For example, cabinet 7 is struck when queued, fails to upload, returns here and
        // is listed as missing.
        if (cabinet.Id.IsPresent()) expected.emplace(cabinet.Id.Value(), cabinet);
    }
    if (!expected.empty()) {
        ReportMissingCabinets(expected);
        // Failed uploads end the run even when invalidateMissingData is given; only cabinets
        // absent from the seed can be invalidated.
        if (!failed.empty()) {
            ThrowException101(MessageStream() << failed.size() << " cabinet(s) failed to upload. Run the command "
                                              << "again to upload them.");
        }
        if (!invalidateMissingData) ThrowException101(MessageStream() << MissingCabinetsText());
        // Reached only with invalidateMissingData and no failed upload; the reservation is still
        // cleared below.
        missingData = true;
    }
    PlannedSizes cleared;
    // Every planned location is posted with 0 bytes. This step is reached only when nothing above
    // threw.
    for (const auto& [location, bytes] : planned) cleared[location] = 0;
    PostReservedStorage(service, cleared);
    return result;
}
