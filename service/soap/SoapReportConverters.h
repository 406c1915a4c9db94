#pragma once

#include "model/ManagementSessionRecords.h"
#include "soapH.h"

// The partner of a report pair in the older record form, converted as a
// listed partner is (its members are a subset of the newer form's, with
// the same numbers); the Great Plains id joins the external properties.
PartnerInfo ReportPartnerInfoFromSoap(const mansvc_13_5_0__PartnerInfo& wire);
// The format is checked (Ascii..Xml); the content is decoded when it is
// valid Base64 and kept as received otherwise.
AccountStatisticsReportInfo AccountStatisticsReportInfoFromSoap(const mansvc__AccountStatisticsReportInfo& wire);
PartnerAccountStatisticsReportPair PartnerAccountStatisticsReportPairFromSoap(
    const mansvc_13_5_0__PartnerAccountStatisticsReportPair& wire);
