#pragma once

#include "codebase/ICodeBaseTable.h"
#include "model/PartnerEnumerations.h"
#include "model/PartnerInfo.h"

// Between a "partner" record and PartnerInfo. Members kept in the memo
// (company texts, codes, properties, feature restrictions...) are read and
// written by the memo store.

// Every member with a field of its own, each marked present. An empty
// stored name fails.
void ReadPartnerRecord(const ICodeBaseTable& table, PartnerInfo& partner);
// Id, ParentId and Level always, the other fields as the set selects.
void ReadPartnerRecordSelectively(const PartnerFieldSet& fields, const ICodeBaseTable& table, PartnerInfo& partner);
// Every field from PartnerId to Uid but MemoId: a present member is
// written; an absent one is written as 0 or "" with force and left alone
// without. The name is cut to 100 characters; times beyond the Int32
// fields are refused.
void WritePartnerMembers(ICodeBaseTable& table, const PartnerInfo& partner, bool force);
