/*
 * Requests account statistics reports over SOAP, but only after checking that the format,
 * granularity and size format each lie within an inclusive range. The request carries those three
 * values cast by number to wire enums, the timestamp as seconds, and the converted query. The
 * partner report pairs in the reply are then exposed through a SoapResultIterator that owns both
 * the context and the response. The iterator converts each pair with
 * PartnerAccountStatisticsReportPairFromSoap.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapReportConverters.h"
#include "service/soap/SoapResultIterator.h"
#include "service/soap/SoapStatisticsConverters.h"

std::unique_ptr<IForwardIterator<PartnerAccountStatisticsReportPair>> SoapManagementServiceSession::EnumerateReports(
    const AccountStatisticsQuery& query, AccountStatisticsReportFormat::Enum format,
    AccountStatisticsReportGranularity::Enum granularity, UnixTime timestamp,
    AccountStatisticsReportSizeFormat::Enum sizeFormat) {
    // The wire knows only these values; anything else would go out as a bare number.
    if (format < AccountStatisticsReportFormat::Ascii || format > AccountStatisticsReportFormat::Xml) {
        // The throw happens before any context is created, so a rejected value never reaches the
        // service. For example, a format one above Xml fails the upper-bound test here.
        ThrowSpecificException105(MessageStream() << "EnumerateReports: invalid report format " << format << ".");
    }
    // This is the same inclusive check as for format, with SingleReportPerPartner and
    // AllReportsTogether as its bounds. Any value that lies between them passes.
    if (granularity < AccountStatisticsReportGranularity::SingleReportPerPartner ||
        granularity > AccountStatisticsReportGranularity::AllReportsTogether) {
        ThrowSpecificException105(MessageStream()
                                  << "EnumerateReports: invalid report granularity " << granularity << ".");
    }
    if (sizeFormat < AccountStatisticsReportSizeFormat::HumanReadable ||
        sizeFormat > AccountStatisticsReportSizeFormat::InGigabytes) {
        ThrowSpecificException105(MessageStream()
                                  << "EnumerateReports: invalid report size format " << sizeFormat << ".");
    }
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_14_2_1__EnumerateAccountStatisticsReportsRequest request;
    // These are plain numeric casts, so the range checks above are the only filtering these values
    // get.
    request.format = static_cast<mansvc__AccountStatisticsReportFormat>(format);
    request.granularity = static_cast<mansvc__AccountStatisticsReportGranularity>(granularity);
    // The timestamp goes out as its Seconds() value cast to common__DateTime.
    request.timestamp = static_cast<common__DateTime>(timestamp.Seconds());
    request.sizeFormat = static_cast<mansvc_14_2_1__AccountStatisticsReportSizeFormat>(sizeFormat);
    request.query = AccountHistoryStatisticsQueryToSoap(query);
    auto response = std::make_unique<mansvc_13_5_0__EnumerateAccountStatisticsReportsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_14_2_1__EnumerateAccountStatisticsReportsRequest* r,
           mansvc_13_5_0__EnumerateAccountStatisticsReportsResponse& s) {
            return proxy.EnumerateAccountStatisticsReports(r, s);
        },
        "EnumerateAccountStatisticsReports", SoapCallKind::Reading, &request, *response);
    using Iterator =
        SoapResultIterator<PartnerAccountStatisticsReportPair, mansvc_13_5_0__EnumerateAccountStatisticsReportsResponse,
                           mansvc_13_5_0__PartnerAccountStatisticsReportPair>;
    // The selector returns a reference into the response that the iterator now owns. The report
    // pairs therefore stay readable for as long as the iterator lives.
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_13_5_0__EnumerateAccountStatisticsReportsResponse& r)
            -> const std::vector<mansvc_13_5_0__PartnerAccountStatisticsReportPair>& {
            return r.partnerReports.partnerAccountStatisticsReportPair;
        },
        &PartnerAccountStatisticsReportPairFromSoap);
}
