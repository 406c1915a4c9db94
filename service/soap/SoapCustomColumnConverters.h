#pragma once

#include "model/CustomColumnInfo.h"
#include "soapH.h"

// A value type outside String..ColorBar (the wire's Count included) throws
// SpecificException<105>.
CustomColumnInfo CustomColumnInfoFromSoap(const mansvc__CustomColumnInfo& wire);
// The optional members go out when present, held by the context.
mansvc__CustomColumnInfo CustomColumnInfoToSoap(const CustomColumnInfo& column, struct soap* context);

// A later value for the same column replaces an earlier one.
CustomColumnValues CustomColumnValuesFromSoap(const mansvc__ArrayOfCustomColumnValue& wire);
// In ascending column order.
mansvc__ArrayOfCustomColumnValue CustomColumnValuesToSoap(const CustomColumnValues& values);
