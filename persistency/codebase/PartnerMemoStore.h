#pragma once

#include <map>
#include <memory>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "model/PartnerInfo.h"
#include "model/PartnerSideRecords.h"

// The members of a partner version that have no field of their own, kept
// as one JSON object per version in "partner_memo", and the registry of
// partner property names ("partner_property"): the memo stores property
// values under the registered keys, callers deal in names.
class PartnerMemoStore {
public:
    using Registry = std::map<std::string, PartnerPropertyInfo>;

    PartnerMemoStore(std::shared_ptr<CodeBaseTable> memoTable, std::shared_ptr<CodeBaseTable> propertyTable);

    // The compact JSON text of the memo-held members; "" when none is
    // worth storing. An unregistered property name fails (1802).
    std::string BuildMemoText(const PartnerInfo& partner) const;
    // Appends the memo; 0 (nothing written) for an empty memo. Without
    // allowFlush the record is not flushed whatever `flush` says.
    int32_t WriteMemo(const PartnerInfo& partner, bool allowFlush, bool flush);
    // Replaces the text of an existing memo record.
    void RewriteMemo(int32_t memoId, const PartnerInfo& partner, bool flush);
    // "" for memo id 0 or a memo record that is not there.
    std::string ReadMemoText(int32_t memoId);
    // Sets every memo-held member of the partner from the memo. A text that
    // is no JSON fails with Exception 101 naming the partner and the record.
    void ReadMemo(int32_t memoId, PartnerInfo& partner);
    // Copies the memo-held members the modification changes into the stored
    // partner; true when anything changed.
    static bool MergeMemoMembers(const PartnerInfo& modification, PartnerInfo& stored);

    void LoadRegistry();
    // Returns the new property's id; a name or key already registered, or a
    // key that is one of the memo's own keys, fails (1800).
    int32_t RegisterProperty(const PartnerPropertyInfo& property);
    const Registry& ByKey() const { return m_byKey; }
    const Registry& ByName() const { return m_byName; }

    CodeBaseTable& MemoTable() { return *m_memoTable; }

private:
    std::shared_ptr<CodeBaseTable> m_memoTable;
    std::shared_ptr<CodeBaseTable> m_propertyTable;
    Registry m_byKey;
    Registry m_byName;
};
