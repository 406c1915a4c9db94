// EnumerateAccountStatistics of many accounts from the fake service into
// records, timed with the peak memory, next to the curl tool posting the
// same envelope and xmllint --stream reading the reply.
//
//   bench_soap_statistics [ACCOUNTS]   (default 100000)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "service/soap/SoapManagementServiceSession.h"
#include "tests/fakes/FakeServer.h"

namespace {

// Wall time since `start` on the steady clock, in fractional seconds.
double StatisticsBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ru_maxrss for RUSAGE_SELF is the whole process's peak resident size so far, in kilobytes on
// Linux; it never falls, so each reading includes every earlier peak.
long StatisticsBenchPeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    // std::atoi yields 0 for a non-numeric argument, which adds no accounts and asks for zero
    // records.
    const int accounts = argc > 1 ? std::atoi(argv[1]) : 100000;
    FakeServerOptions options;
    // One plain-HTTP port; its number is read back through PlainPorts()[0] to build the URL.
    options.plainPorts = 1;
    FakeServer server(options);
    for (int i = 0; i < accounts; ++i) {
        FakeAccount account;
        account.name = "account-" + std::to_string(i);
        // Every account gets partner 12, the same id the query selects, so each one belongs in the
        // listing.
        account.partnerId = 12;
        server.Cloud().AddAccount(account);
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(server.PlainPorts()[0]) + "/manserv";
    SoapManagementServiceSession session(url, "Acme", "admin", "secret", "Quindle", [] {}, 0, BrandingIdentityPair(),
                                         SessionOptions(), 5, false);
    AccountStatisticsQuery query;
    query.PartnerId = 12;
    // Asking for as many records as there are accounts makes one call cover the whole listing.
    query.RecordsCount = static_cast<uint32_t>(accounts);
    Settings totals;
    std::string authId;
    UserInfo user;
    session.Login("Acme", "admin", "secret", authId, user);
    // Taken after setup and login, so a peak printed higher than this was reached during the
    // listing itself.
    const long before = StatisticsBenchPeakKilobytes();

    auto start = std::chrono::steady_clock::now();
    auto rows = session.EnumerateAccountStatistics(query, totals);
    AccountStatisticsInfo row;
    long count = 0;
    while (rows->Next(row)) ++count;
    // Releasing the reader before the clock is read counts its teardown in the session's time.
    rows.reset();
    const double sessionSeconds = StatisticsBenchSeconds(start);
    std::printf("session: %ld records in %.3f s, peak RSS %ld KiB (before the call %ld KiB)\n", count,
                sessionSeconds, StatisticsBenchPeakKilobytes(), before);

    // The same request by hand: curl posts it, xmllint --stream reads it.
    const std::string envelope =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:common=\"urn:zorv-com:cloud:common\" "
        "xmlns:mansvc-15-0-0=\"urn:zorv-com:cloud:mansvc:15.0.0\" "
        "xmlns:mansvc-17-5-0=\"urn:zorv-com:cloud:mansvc:17.5.0\"><SOAP-ENV:Header><common:visa>" +
        session.GetCurrentVisa() +
        "</common:visa></SOAP-ENV:Header><SOAP-ENV:Body><mansvc-17-5-0:EnumerateAccountStatistics><request>"
        "<query><partnerId>12</partnerId><selectionMode>Merged</selectionMode><startRecordNumber>0"
        "</startRecordNumber><recordsCount>" +
        std::to_string(accounts) +
        "</recordsCount></query></request></mansvc-17-5-0:EnumerateAccountStatistics></SOAP-ENV:Body>"
        "</SOAP-ENV:Envelope>";
    // The envelope reuses the session's current visa, so the hand-made request is accepted as the
    // logged-in session's.
    const std::string file = "/tmp/bench_soap_statistics_request.xml";
    // The temporary stream is flushed and closed at the end of this statement, before curl reads
    // the file.
    std::ofstream(file) << envelope;
    const std::string command = "curl -s -X POST -H 'Content-Type: text/xml; charset=utf-8' --data-binary @" +
                                file + " " + url + " | xmllint --stream --noout - ";
    start = std::chrono::steady_clock::now();
    // std::system returns a wait status, not a bare exit code, and for the pipeline it reflects
    // xmllint, the last command.
    const int status = std::system(command.c_str());
    std::printf("curl | xmllint --stream: %.3f s (exit %d)\n", StatisticsBenchSeconds(start), status);
    std::remove(file.c_str());
    return 0;
}
