/*
 * Tracks and reports the progress of a seeds upload. SeedingProgressTracker starts from the
 * planned bytes per location and adds up each committed cabinet under its mutex, printing the
 * overall percentage. When a location's newly uploaded bytes reach the posting threshold, it asks
 * the management service to reserve that location's remaining bytes. That request and the optional
 * reporter's GET are both made after the lock is released. PostReservedStorage sends a whole
 * reservation, retrying with growing delays.
 */
#include "commands/cloud/seeding/SeedingProgressTracker.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

#include "core/config/ManagementStallLimit.h"
#include "core/logging/LogRecord.h"
#include "core/util/Uri.h"
#include "net/http/TextRequests.h"
#include "net/management/HttpManagementService.h"

namespace {

constexpr const char* kTrackerPrefix = "[SeedsUploadCommand] ";

// Fixed notation with three decimals, so 12.5 becomes "12.500", both on the console and in the
// query parameter.
std::string TrackerPercentText(double percentage) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << percentage;
    return text.str();
}

}  // namespace

void SeedingProgressReporter::Post(const std::string& contractName, const std::string& type, double percentage) {
    try {
        // The URL is built before the lock is taken, so only the request itself is serialised; a
        // parse failure is swallowed just like a request failure.
        Uri uri = Uri::Parse(m_baseUrl);
        uri.AddQueryParameter({"contract_name", contractName});
        uri.AddQueryParameter({"type", type});
        uri.AddQueryParameter({"percentage", TrackerPercentText(percentage)});
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string body;
        HttpResponse response;
        GetTextWithHeaders(*m_request, uri.ToString(), HttpHeaderMap(), body, response);
    } catch (const std::exception&) {
        // The upload does not depend on the endpoint.
    }
}

SeedingProgressTracker::SeedingProgressTracker(PlannedSizes planned, std::string contractName,
                                               SeedingProgressReporter* reporter, HttpManagementService& service,
                                               bool periodicPosting)
    : m_planned(std::move(planned)),
      m_contractName(std::move(contractName)),
      m_reporter(reporter),
      m_service(service),
      m_periodicPosting(periodicPosting) {
    // The sum over all locations is the denominator of every percentage shown.
    for (const auto& [location, bytes] : m_planned) m_total += bytes;
}

double SeedingProgressTracker::Percentage(int64_t uploaded, int64_t total) {
    // A plan with no bytes counts as complete instead of dividing by zero; otherwise 250 of 1000
    // bytes gives 25.
    if (total <= 0) return 100.0;
    return static_cast<double>(uploaded) / static_cast<double>(total) * 100.0;
}

int64_t SeedingProgressTracker::RemainingBytes(const PlannedSizes& planned, const PlannedSizes& uploaded,
                                               const std::string& location) {
    const auto plannedEntry = planned.find(location);
    const auto uploadedEntry = uploaded.find(location);
    const int64_t plannedBytes = plannedEntry == planned.end() ? 0 : plannedEntry->second;
    const int64_t uploadedBytes = uploadedEntry == uploaded.end() ? 0 : uploadedEntry->second;
    // Uploads can exceed the plan, so planned 100 and uploaded 150 gives 0 instead of -50.
    return std::max<int64_t>(0, plannedBytes - uploadedBytes);
}

void SeedingProgressTracker::RecordCabinet(const CabinetInfo& cabinet, bool alreadyPresent) {
    // A cabinet without a location is counted under the empty text.
    const std::string location = cabinet.Location.IsPresent() ? cabinet.Location.Value().Get() : std::string();
    double percentage = 0;
    bool postReservation = false;
    int64_t remaining = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_uploaded += cabinet.Size;
        m_uploadedPerLocation[location] += cabinet.Size;
        // Cabinets that were already present raise the percentage but not the posting counter. The
        // counter resets to 0 rather than to the excess, so a location passing 1000 MiB at 1200
        // MiB posts once and starts again from zero.
        if (!alreadyPresent && m_periodicPosting) {
            int64_t& since = m_sinceLastPost[location];
            since += cabinet.Size;
            if (since >= kPostingThreshold) {
                since = 0;
                postReservation = true;
                // Computed under the lock, so the reserved amount matches the counters at the
                // moment the threshold was crossed.
                remaining = RemainingBytes(m_planned, m_uploadedPerLocation, location);
            }
        }
        percentage = Percentage(m_uploaded, m_total);
        std::cout << "Cabinets uploaded - " << TrackerPercentText(percentage) << "%\n" << std::flush;
    }
    if (postReservation) {
        try {
            // A failed periodic post is only logged; the upload goes on.
            m_service.ReserveStorage(PlannedSizes{{location, remaining}});
        } catch (const std::exception& failure) {
            LogRecordStart(LogLevel::Warning) << "Periodic reserved storage posting failed: " << failure.what();
        }
    }
    // Sent for every recorded cabinet, with the percentage captured under the lock.
    if (m_reporter != nullptr) m_reporter->Post(m_contractName, "cabs", percentage);
}

// A refused cabinet's bytes are not added, so the percentage never includes it.
void SeedingProgressTracker::OnCabinetRefused(const CabinetInfo& cabinet, int32_t code, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failed.push_back(cabinet);
    std::cout << "Cabinet upload failed. Error code: " << code << ". Error message: " << text << '\n' << std::flush;
    LogRecordStart(LogLevel::Error) << "Cabinet upload failed. Error code: " << code << ". Error message: " << text
                                    << '\n';
}

// A copy is returned under the lock, so worker threads can keep appending while the caller reads.
std::vector<CabinetInfo> SeedingProgressTracker::FailedCabinets() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

int64_t SeedingProgressTracker::UploadedBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uploaded;
}

void PostReservedStorage(HttpManagementService& service, const PlannedSizes& reservations) {
    constexpr uint64_t kAttemptsLimit = 10;
    std::chrono::milliseconds delay(100);
    // The sleeps run 100, 200, 400, 800 and 1600 ms, then stay capped at 2000 ms; with at most 10
    // attempts there are 9 sleeps, about 11.1 s in all.
    for (uint64_t attempt = 1;; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        try {
            service.ReserveStorage(reservations);
            if (attempt > 1) LogRecordStart(LogLevel::Debug) << "Retryable action done on " << attempt - 1 << " attempt.";
            return;
        } catch (const std::exception& failure) {
            // Only a failure that came fast is tried again: an attempt that
            // took a whole stall has asked every node, and a silent one would
            // cost each attempt another.
            const bool stalled =
                std::chrono::steady_clock::now() - start >= std::chrono::seconds(ManagementStallSeconds());
            // A stalled failure is rethrown at once on any attempt; the attempts-limit message
            // appears only when the count ended the retries.
            if (attempt >= kAttemptsLimit || stalled) {
                if (!stalled) {
                    LogRecordStart(LogLevel::Debug) << "Retryable action can't be redone! Attempts limit "
                                                    << kAttemptsLimit << " was reached.";
                }
                LogRecordStart(LogLevel::Warning) << kTrackerPrefix << "[PostReservedStorage] Operation failed: "
                                                  << failure.what();
                throw;
            }
            // Only the first failure is logged; later ones stay silent until the final one is
            // logged and rethrown.
            if (attempt == 1) {
                LogRecordStart(LogLevel::Debug) << "Retryable action failed: " << failure.what() << ". Retrying...";
            }
        }
        std::this_thread::sleep_for(delay);
        delay = std::min(delay * 2, std::chrono::milliseconds(2000));
    }
}
