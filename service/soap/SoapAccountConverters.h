#pragma once

#include "model/AccountInfo.h"
#include "model/ShortLinkInfo.h"
#include "soapH.h"

// The thirteen members the wire record carries, each when present; times
// and the expected size read -1 as 0. Other members stay as they were.
void AccountInfoFromSoap(const mansvc_15_7_1__AccountInfo& wire, AccountInfo& account);

// The request's optional members are held by the context. The identifiers
// the service needs go out as 0 when unset; the encryption key never.
mansvc_15_7_1__AddAccountRequest AddAccountRequestToSoap(const AccountInfo& account, const ShortLinkInfo* downloadLink,
                                                         struct soap* context);

AddAccountInfo AddAccountInfoFromSoap(const mansvc__AddAccountResponse& wire);
