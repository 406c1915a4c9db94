/*
 * Converts the management service's older report records into the session's records. A report
 * pair's partner is first rebuilt as the newer wire partner, with its enumerations copied byte for
 * byte, and then goes through the shared partner conversion. The report's format is range-checked
 * and its content is Base64-decoded where it can be. The pair conversion runs both in turn, so a
 * failure in either one throws out of it.
 */
#include "service/soap/SoapReportConverters.h"

#include <cstring>
#include <type_traits>

#include "base/Exception.h"
#include "core/util/Base64Codec.h"
#include "service/soap/SoapPartnerInfoConverters.h"

namespace {

// Copies the bytes of an older wire enumeration into the newer one of the
// same numbers; the partner conversion checks the range.
template <typename To, typename From>
To* ReportSameNumber(const From* from, To& storage) {
    // A missing wire value stays missing: null comes back and storage is not touched. Otherwise
    // the bytes are copied rather than cast, so the value keeps its number even when that number
    // lies outside the newer enumeration's named constants.
    if (from == nullptr) return nullptr;
    static_assert(sizeof(To) == sizeof(From), "the two enumerations share their representation");
    std::memcpy(&storage, from, sizeof storage);
    return &storage;
}

}  // namespace

PartnerInfo ReportPartnerInfoFromSoap(const mansvc_13_5_0__PartnerInfo& wire) {
    // The locals below hold what the newer record points to. Those pointers are valid only until
    // this function returns, which is why newer is converted here and is never handed out.
    mansvc_16_9_0__PartnerInfo newer;
    mansvc_16_9_0__PartnerLevel level{};
    mansvc_16_3_1__ArrayOfPartnerFlags flags;
    mansvc_15_11_0__ExternalPartnerPropertiesInfo external;
    int greatPlainsId = 0;
    newer.id = wire.id;
    newer.parentId = wire.parentId;
    newer.name = wire.name;
    newer.level = ReportSameNumber(wire.level, level);
    newer.privilege = wire.privilege;
    newer.childServiceTypes = wire.childServiceTypes;
    newer.serviceType = wire.serviceType;
    newer.state = wire.state;
    newer.weight = wire.weight;
    newer.locationId = wire.locationId;
    if (wire.flags != nullptr) {
        for (const mansvc_13_2_0__PartnerFlag flag : wire.flags->string) {
            mansvc_16_3_1__PartnerFlag same{};
            flags.string.insert(*ReportSameNumber(&flag, same));
        }
        newer.flags = &flags;
    }
    newer.updatePackagesMaxAllowedVersion = wire.updatePackagesMaxAllowedVersion;
    newer.externalCode = wire.externalCode;
    // The older form carries the Great Plains id on its own, while the newer form keeps it inside
    // the external properties. Those properties are attached only when the id was sent.
    if (wire.greatPlainsId != nullptr) {
        greatPlainsId = *wire.greatPlainsId;
        external.greatPlainsId = &greatPlainsId;
        newer.externalPartnerProperties = &external;
    }
    newer.company = wire.company;
    newer.comment = wire.comment;
    newer.minimalBillAmount = wire.minimalBillAmount;
    newer.trialRegistrationTime = wire.trialRegistrationTime;
    newer.trialExpirationTime = wire.trialExpirationTime;
    newer.mailFrom = wire.mailFrom;
    newer.advancedPartnerProperties = wire.advancedPartnerProperties;
    newer.featuresRestrictions = wire.featuresRestrictions;
    newer.mailingOption = wire.mailingOption;
    return PartnerInfoFromSoap(newer);
}

AccountStatisticsReportInfo AccountStatisticsReportInfoFromSoap(const mansvc__AccountStatisticsReportInfo& wire) {
    // A plain C enum may hold any number: read its bytes before trusting it.
    std::underlying_type_t<mansvc__AccountStatisticsReportFormat> raw{};
    // Widening to 64 bits lets the bounds check compare the raw number whatever the underlying
    // type's sign and width. A number outside Ascii..Xml throws SpecificException<105> before
    // anything is converted.
    std::memcpy(&raw, &wire.format, sizeof raw);
    const int64_t format = static_cast<int64_t>(raw);
    if (format < AccountStatisticsReportFormat::Ascii || format > AccountStatisticsReportFormat::Xml) {
        ThrowSpecificException105(MessageStream() << "Cannot convert report format " << format << ".");
    }
    AccountStatisticsReportInfo report;
    report.Format = static_cast<int32_t>(format);
    report.Content = DecodeBase64IfValid(wire.content);
    return report;
}

PartnerAccountStatisticsReportPair PartnerAccountStatisticsReportPairFromSoap(
    const mansvc_13_5_0__PartnerAccountStatisticsReportPair& wire) {
    PartnerAccountStatisticsReportPair pair;
    pair.Partner = ReportPartnerInfoFromSoap(wire.partner);
    pair.Report = AccountStatisticsReportInfoFromSoap(wire.report);
    return pair;
}
