#pragma once

#include "model/AccountInfo.h"
#include "model/ShortLinkInfo.h"
#include "soapH.h"

// The thirteen members the wire record carries, each when present; times
// and the expected size read -1 as 0. Other members stay as they were.
void AccountInfoFromSoap(const mansvc_15_7_1__AccountInfo& wire, AccountInfo& account);

// The thirteen members, each when present, values unchanged.
mansvc_15_7_1__AccountInfo AccountInfoToSoap(const AccountInfo& account, struct soap* context);

// The request's optional members are held by the context. Partner, product
// and location are required (SpecificException<105> names the missing
// one); the encryption key never goes out.
mansvc_15_7_1__AddAccountRequest AddAccountRequestToSoap(const AccountInfo& account, const ShortLinkInfo* downloadLink,
                                                         struct soap* context);

AddAccountInfo AddAccountInfoFromSoap(const mansvc__AddAccountResponse& wire);
