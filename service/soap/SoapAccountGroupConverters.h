#pragma once

#include "model/AccountNodeInfo.h"
#include "model/ContactPersonInfo.h"
#include "soapH.h"

// Each of the three members when present. An empty name received fails as
// the non-empty text does.
AccountGroupInfo AccountGroupInfoFromSoap(const mansvc_13_5_1__AccountGroupInfo& wire);
mansvc_13_5_1__AccountGroupInfo AccountGroupInfoToSoap(const AccountGroupInfo& group, struct soap* context);

// The node's own id is not sent; a role outside Home..Temporary is refused
// with SpecificException<105> before anything goes out.
mansvc_17_5_0__AccountNodeInfo AccountNodeInfoToSoap(const AccountNodeInfo& node, struct soap* context);
