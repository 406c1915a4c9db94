/*
 * Converts the smaller partner records between the SOAP wire structs and the model. These cover
 * advanced and external properties, end-customer prices, URLs, feature descriptions, login times
 * and aggregated and per-partner statistics. Most are member-by-member copies. Enums go through
 * SoapWireEnumChecked or SoapWireEnumToSoap with explicit bounds, while feature types and units
 * are checked by number. Only advanced properties and end-customer prices are converted toward the
 * wire.
 */
#include "service/soap/SoapPartnerPropertyConverters.h"

#include "core/logging/AssertionHook.h"
#include "core/util/NumberTexts.h"
#include "service/soap/SoapPartnerInfoConverters.h"
#include "service/soap/SoapWireValueSupport.h"

AdvancedPartnerPropertiesInfo AdvancedPartnerPropertiesFromSoap(const mansvc__AdvancedPartnerPropertiesInfo& wire) {
    AdvancedPartnerPropertiesInfo properties;
    properties.RegionId = wire.regionId;
    properties.ResponsibleUserId = wire.responsibleUserId;
    return properties;
}

AdvancedPartnerPropertiesInfoWithId AdvancedPartnerPropertiesWithIdFromSoap(
    const mansvc__AdvancedPartnerPropertiesInfoWithId& wire) {
    AdvancedPartnerPropertiesInfoWithId properties;
    properties.PartnerId = wire.partnerId;
    properties.RegionId = wire.regionId;
    properties.ResponsibleUserId = wire.responsibleUserId;
    return properties;
}

// Fills an existing partner instead of returning a new one. Only ExternalPartnerProperties and Id
// are overwritten, and every other field keeps its value.
void ExternalPartnerPropertiesWithIdFromSoap(const mansvc_15_11_0__ExternalPartnerPropertiesInfoWithPartnerId& wire,
                                             PartnerInfo& partner) {
    partner.ExternalPartnerProperties = PartnerExternalPropertiesFromSoap(wire.externalPartnerProperty);
    partner.Id = wire.partnerId;
}

EndCustomerPriceInfo EndCustomerPriceFromSoap(const mansvc__EndCustomerPriceInfo& wire) {
    EndCustomerPriceInfo price;
    // Sizes from Undefined to Large are accepted, and SoapWireEnumChecked rejects the others.
    price.CustomerSize = SoapWireEnumChecked<EndCustomerSize::Enum>(wire.customerSize, EndCustomerSize::Undefined,
                                                                    EndCustomerSize::Large, "end customer size");
    // The thresholds are widened to int64_t, and the price is copied as it stands.
    price.LowThresholdInGb = static_cast<int64_t>(wire.lowThresholdInGb);
    price.HighThresholdInGb = static_cast<int64_t>(wire.highThresholdInGb);
    price.PricePerGb = wire.pricePerGb;
    return price;
}

PartnerUrlInfo PartnerUrlFromSoap(const mansvc__PartnerUrlInfo& wire) {
    PartnerUrlInfo url;
    url.UrlType = SoapWireEnumChecked<PartnerUrlType::Enum>(wire.urlType, PartnerUrlType::Undefined,
                                                            PartnerUrlType::SharedQuoteModel, "partner URL type");
    url.Url = wire.url;
    return url;
}

FeatureInfo FeatureInfoFromSoap(const mansvc__FeatureInfo& wire) {
    FeatureInfo feature;
    feature.Name = wire.name;
    // A type or unit the service added later is reported, not fatal: the
    // feature is still listed, without a default.
    const int64_t type = SoapWireEnumNumber(wire.type);
    // The wire number is compared with both bounds before the cast, so an out-of-range value is
    // never stored in Type.
    if (type >= FeatureType::Undefined && type <= FeatureType::String) {
        feature.Type = static_cast<FeatureType::Enum>(type);
    } else {
        QUINDLE_ASSERT_TEXT("!\"Unknown feature type\"");
    }
    const int64_t units = SoapWireEnumNumber(wire.units);
    if (units >= FeatureUnits::Undefined && units <= FeatureUnits::Days) {
        feature.Units = static_cast<FeatureUnits::Enum>(units);
    } else {
        QUINDLE_ASSERT_TEXT("!\"Unknown feature units\"");
    }
    feature.Group = FeatureGroupFromString(wire.group);
    // Number and Boolean defaults are parsed with StringToInt64, so a Boolean default is held as
    // an integer. A String default is kept as text, and Undefined gets no default.
    switch (feature.Type) {
        case FeatureType::Number:
        case FeatureType::Boolean:
            feature.DefaultValue.SetInteger(StringToInt64(wire.defaultValue));
            break;
        case FeatureType::String:
            feature.DefaultValue.SetText(wire.defaultValue);
            break;
        case FeatureType::Undefined:
            break;
    }
    return feature;
}

PartnerUsersLoginInfo PartnerUsersLoginFromSoap(const mansvc_16_3_0__PartnerUsersLoginInfo& wire) {
    PartnerUsersLoginInfo login;
    // Both times are always set, each passing through SoapWireSecondsOrZero first.
    login.FirstLoginTime = UnixTime::FromSeconds(SoapWireSecondsOrZero(static_cast<int64_t>(wire.firstLoginTime)));
    login.LastLoginTime = UnixTime::FromSeconds(SoapWireSecondsOrZero(static_cast<int64_t>(wire.lastLoginTime)));
    login.PartnerId = wire.partnerId;
    return login;
}

AggregatedStatisticsHistoryInfoPerPartner PartnerAggregatedStatisticsFromSoap(
    const mansvc_14_0_0__AggregatedStatisticsHistoryInfoPerPartner& wire) {
    AggregatedStatisticsHistoryInfoPerPartner info;
    info.PartnerId = wire.partnerId;
    info.AggregateId = wire.aggregateId;
    // The timestamp is read as seconds, and the data point is widened to int64_t.
    info.Point.Timestamp = UnixTime::FromSeconds(static_cast<int64_t>(wire.timeSeriesPoint.timestamp));
    info.Point.DataPoint = static_cast<int64_t>(wire.timeSeriesPoint.dataPoint);
    return info;
}

mansvc__AdvancedPartnerPropertiesInfo AdvancedPartnerPropertiesToSoap(const AdvancedPartnerPropertiesInfo& properties) {
    mansvc__AdvancedPartnerPropertiesInfo wire;
    // An absent region or responsible user is sent as 0.
    wire.regionId = properties.RegionId.IsPresent() ? properties.RegionId.Value() : 0;
    wire.responsibleUserId = properties.ResponsibleUserId.IsPresent() ? properties.ResponsibleUserId.Value() : 0;
    return wire;
}

mansvc__EndCustomerPriceInfo EndCustomerPriceToSoap(const EndCustomerPriceInfo& price) {
    mansvc__EndCustomerPriceInfo wire;
    wire.customerSize = SoapWireEnumToSoap<mansvc__EndCustomerSize>(price.CustomerSize, EndCustomerSize::Undefined,
                                                                    EndCustomerSize::Large, "end customer size");
    wire.lowThresholdInGb = price.LowThresholdInGb;
    wire.highThresholdInGb = price.HighThresholdInGb;
    wire.pricePerGb = price.PricePerGb;
    return wire;
}

// This wire form has optional times, so a missing one leaves its field unset. No partner id is
// read here.
PartnerUsersLoginInfo PartnerUsersLoginTimesFromSoap(const mansvc_15_11_0__PartnerUsersLoginInfo& wire) {
    PartnerUsersLoginInfo login;
    if (wire.firstLoginTime != nullptr) {
        login.FirstLoginTime = UnixTime::FromSeconds(static_cast<int64_t>(*wire.firstLoginTime));
    }
    if (wire.lastLoginTime != nullptr) {
        login.LastLoginTime = UnixTime::FromSeconds(static_cast<int64_t>(*wire.lastLoginTime));
    }
    return login;
}

PartnerStatistics PartnerStatisticsFromSoap(const mansvc_14_0_0__PartnerStatistics& wire) {
    PartnerStatistics statistics;
    statistics.PartnerId = wire.partnerId;
    // The values are copied in wire order.
    statistics.Values.assign(wire.values.begin(), wire.values.end());
    return statistics;
}
