#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/CabinetInfo.h"
#include "net/http/IHttpClient.h"
#include "storage/cabinets/CabinetSynchronizer.h"

class HttpManagementService;

// Bytes per location text.
using PlannedSizes = std::map<std::string, int64_t>;

// Sends progress reports to the seeding-progress endpoint: one GET each,
// with a time limit, one at a time; failures are ignored.
class SeedingProgressReporter {
public:
    SeedingProgressReporter(std::unique_ptr<IHttpRequest> request, std::string baseUrl)
        : m_request(std::move(request)), m_baseUrl(std::move(baseUrl)) {}
    void Post(const std::string& contractName, const std::string& type, double percentage);

private:
    std::mutex m_mutex;
    std::unique_ptr<IHttpRequest> m_request;
    std::string m_baseUrl;
};

// Counts the uploaded cabinets of one seeds upload and shows the progress.
// Shared by every uploader's worker threads: counters and console lines
// are serialised by its mutex; network calls (progress reports, periodic
// reserved-storage posts) are made after the mutex is released.
class SeedingProgressTracker : public CabinetSynchronizationListener {
public:
    static constexpr int64_t kPostingThreshold = 1000LL * 1048576LL;

    SeedingProgressTracker(PlannedSizes planned, std::string contractName, SeedingProgressReporter* reporter,
                           HttpManagementService& service, bool periodicPosting);

    void OnCabinetCommitted(const CabinetInfo& cabinet) override { RecordCabinet(cabinet, false); }
    void OnCabinetRefused(const CabinetInfo& cabinet, int32_t code, const std::string& text) override;
    void RecordCabinet(const CabinetInfo& cabinet, bool alreadyPresent);

    // The cabinets whose upload failed, in the order of the failures.
    std::vector<CabinetInfo> FailedCabinets() const;
    int64_t UploadedBytes() const;
    // The percentage shown for the bytes: 100 when nothing is planned.
    static double Percentage(int64_t uploaded, int64_t total);
    // Planned minus uploaded, never below 0.
    static int64_t RemainingBytes(const PlannedSizes& planned, const PlannedSizes& uploaded,
                                  const std::string& location);

private:
    mutable std::mutex m_mutex;
    PlannedSizes m_planned;
    PlannedSizes m_uploadedPerLocation;
    PlannedSizes m_sinceLastPost;
    int64_t m_total = 0;
    int64_t m_uploaded = 0;
    std::string m_contractName;
    SeedingProgressReporter* m_reporter;
    HttpManagementService& m_service;
    bool m_periodicPosting;
    std::vector<CabinetInfo> m_failed;
};

// The reserve-storage request with up to 10 attempts; the last failure goes on.
void PostReservedStorage(HttpManagementService& service, const PlannedSizes& reservations);
