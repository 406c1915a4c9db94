#pragma once

#include "model/AggregateRecords.h"
#include "model/PartnerCompanionRecords.h"
#include "model/PartnerInfo.h"
#include "model/PartnerSideRecords.h"
#include "model/ProductFeatures.h"
#include "model/ResultRecords.h"
#include "soapH.h"

// Both identifiers present, also when the service sends 0.
AdvancedPartnerPropertiesInfo AdvancedPartnerPropertiesFromSoap(const mansvc__AdvancedPartnerPropertiesInfo& wire);
AdvancedPartnerPropertiesInfoWithId AdvancedPartnerPropertiesWithIdFromSoap(
    const mansvc__AdvancedPartnerPropertiesInfoWithId& wire);

// Fills only the partner's id and its external properties; the other
// members of the record stay as they were.
void ExternalPartnerPropertiesWithIdFromSoap(const mansvc_15_11_0__ExternalPartnerPropertiesInfoWithPartnerId& wire,
                                             PartnerInfo& partner);

// Sizes and URL types outside ours throw SpecificException<105>.
EndCustomerPriceInfo EndCustomerPriceFromSoap(const mansvc__EndCustomerPriceInfo& wire);
PartnerUrlInfo PartnerUrlFromSoap(const mansvc__PartnerUrlInfo& wire);

// Types and units outside ours throw SpecificException<105>; an unknown
// group is reported and read as none. The default value follows the type:
// a number for Number and Boolean (0 when the text holds none), the text
// for String.
FeatureInfo FeatureInfoFromSoap(const mansvc__FeatureInfo& wire);

// Login times of -1 read as 0.
PartnerUsersLoginInfo PartnerUsersLoginFromSoap(const mansvc_16_3_0__PartnerUsersLoginInfo& wire);
// One partner's login times, each as the service sends it (-1 included).
PartnerUsersLoginInfo PartnerUsersLoginTimesFromSoap(const mansvc_15_11_0__PartnerUsersLoginInfo& wire);

// An unset identifier goes out as 0.
mansvc__AdvancedPartnerPropertiesInfo AdvancedPartnerPropertiesToSoap(const AdvancedPartnerPropertiesInfo& properties);
// A size outside the service's throws SpecificException<105>.
mansvc__EndCustomerPriceInfo EndCustomerPriceToSoap(const EndCustomerPriceInfo& price);

// The partner and its report values in the order of the columns asked for.
PartnerStatistics PartnerStatisticsFromSoap(const mansvc_14_0_0__PartnerStatistics& wire);

AggregatedStatisticsHistoryInfoPerPartner PartnerAggregatedStatisticsFromSoap(
    const mansvc_14_0_0__AggregatedStatisticsHistoryInfoPerPartner& wire);
