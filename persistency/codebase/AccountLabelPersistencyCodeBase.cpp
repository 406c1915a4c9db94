/*
 * Stores account labels and their links to accounts in two code-base tables: "account_label" (id,
 * label text) and "account_label_to_account" (id, label id, account id). Each public method runs
 * its body through RunPersistencyOperation and first opens the table it uses, so after
 * construction the methods may be called in any order. Lookups select an index tag, seek a key and
 * read the record the table is positioned on. The enumerations return cursor enumerators over a
 * table, an index tag and a start key, with a reader that fills one item per record.
 */
#include "persistency/codebase/AccountLabelPersistencyCodeBase.h"

#include <iterator>
#include <utility>

#include "codebase/SearchKey.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Begins every not-found message of this file.
const char kAccountLabelPrefix[] = "[AccountLabelPersistency] ";

// The label text is a 52-character field; the Lbl_tag index covers only its first 50 bytes.
const FieldInfo kAccountLabelFields[] = {{"Id", FieldInfo::Int32}, {"Label", FieldInfo::Character, 52}};
// The field order matches the positions in AccountLabelLinkField, which the readers and writers
// below use.
const FieldInfo kAccountLabelLinkFields[] = {
    {"Id", FieldInfo::Int32}, {"LabelId", FieldInfo::Int32}, {"AccountId", FieldInfo::Int32}};

enum AccountLabelLinkField { kLabelLinkId = 0, kLabelLinkLabelId = 1, kLabelLinkAccountId = 2 };

// The structure is built once, on the first call; the lambda adds its indexes.
const TableStructure& AccountLabelStructure() {
    static const StaticTableStructure structure(kAccountLabelFields, std::size(kAccountLabelFields),
                                                [](TableStructure& s) {
                                                    AddSingleFieldIndex(s, "Id_tag", "Id", 2);
                                                    // The 50-byte width here matches the key length that
                                                    // GetLabelByText builds.
                                                    AddSubstringIndex(s, "Lbl_tag", "Label", 2, 50);
                                                });
    return structure;
}

const TableStructure& AccountLabelLinkStructure() {
    static const StaticTableStructure structure(
        kAccountLabelLinkFields, std::size(kAccountLabelLinkFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            AddSingleFieldIndex(s, "Lbl_tag", "LabelId", 1);
            AddSingleFieldIndex(s, "Acc_tag", "AccountId", 1);
            // A unique index that skips deleted records: among live records, a pair of label id
            // and account id can appear only once. Each item is 10 wide, matching the width
            // RemoveLabelFromAccount uses for each part of its key.
            auto both = std::make_shared<IndexInfo>("LblToAcc_tag", IIndexInfo::SkipDeleted | IIndexInfo::Unique);
            both->AddItem("LabelId", IndexInfo::None, -1, 10, 1).AddItem("AccountId", IndexInfo::None, -1, 10, 1);
            s.AddIndex(both);
        });
    return structure;
}

// Fields are read by position: 0 is Id and 1 is Label, in the order of kAccountLabelFields.
void ReadAccountLabel(ICodeBaseTable& table, AccountLabelInfo& label) {
    label.Id = table.GetInt32(0);
    label.Label = table.GetString(1);
}

void ReadAccountLabelLink(ICodeBaseTable& table, AccountLabelToAccountInfo& link) {
    link.Id = table.GetInt32(kLabelLinkId);
    link.LabelId = table.GetInt32(kLabelLinkLabelId);
    link.AccountId = table.GetInt32(kLabelLinkAccountId);
}

}  // namespace

// The tables are made from m_environment, so that member must be declared before m_labels and
// m_links for it to be built when they use it.
AccountLabelPersistencyCodeBase::AccountLabelPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_labels(factory.CreateTable(*m_environment, "account_label")),
      m_links(factory.CreateTable(*m_environment, "account_label_to_account")) {}

// Both tables are released before the environment they were made in is destroyed.
AccountLabelPersistencyCodeBase::~AccountLabelPersistencyCodeBase() {
    m_links.reset();
    m_labels.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void AccountLabelPersistencyCodeBase::EnsureLabelsOpen() {
    m_labels->OpenTable(AccountLabelStructure(), CodeBaseOpenMode::ReadWrite);
}

void AccountLabelPersistencyCodeBase::EnsureLinksOpen() {
    m_links->OpenTable(AccountLabelLinkStructure(), CodeBaseOpenMode::ReadWrite);
}

// The history argument is ignored; both tables are opened with their fixed structures.
void AccountLabelPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        EnsureLabelsOpen();
        EnsureLinksOpen();
    });
}

int32_t AccountLabelPersistencyCodeBase::AddLabel(const AccountLabelInfo& label) {
    return RunPersistencyOperation([&] {
        EnsureLabelsOpen();
        // The next id is taken from field 0, then passed to Append and written into the same
        // field.
        const int32_t id = m_labels->GetNextId(0);
        auto append = m_labels->Append(TableEditOptions{id, true});
        m_labels->SetInt32(0, id);
        m_labels->SetString(1, label.Label);
        // The new record is stored only when Commit is called.
        append->Commit();
        return id;
    });
}

AccountLabelInfo AccountLabelPersistencyCodeBase::GetLabelByText(const std::string& text) {
    return RunPersistencyOperation([&] {
        EnsureLabelsOpen();
        SearchKey key = MakeSearchKey(*m_labels);
        // The key holds at most the 50 bytes that Lbl_tag indexes.
        AppendTextToSearchKey(key, text, 50);
        m_labels->SelectTag("Lbl_tag");
        // A text longer than the key would match on its first 50 bytes alone.
        if (text.size() > 50 || !m_labels->SeekExact(key)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << kAccountLabelPrefix << "Label \"" << text
                                                          << "\" wasn't found in the database");
        }
        AccountLabelInfo label;
        ReadAccountLabel(*m_labels, label);
        return label;
    });
}

AccountLabelInfo AccountLabelPersistencyCodeBase::GetLabel(int32_t id) {
    return RunPersistencyOperation([&] {
        EnsureLabelsOpen();
        // SeekInteger leaves the table on the found record, and ReadAccountLabel reads from that
        // position.
        if (!SeekInteger(*m_labels, "Id_tag", id)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << kAccountLabelPrefix << "Label with id " << id
                                                          << " wasn't found in the database");
        }
        AccountLabelInfo label;
        ReadAccountLabel(*m_labels, label);
        return label;
    });
}

IAccountLabelPersistency::LabelIterator AccountLabelPersistencyCodeBase::EnumerateLabels() {
    return RunPersistencyOperation([&] {
        EnsureLabelsOpen();
        // The empty start key enumerates every label from the first record onward, in Id_tag
        // order.
        return MakeCursorEnumerator<AccountLabelInfo>(m_labels, "Id_tag", "", CodeBaseTableCursor::Forward,
                                                      ReadAccountLabel);
    });
}

int32_t AccountLabelPersistencyCodeBase::AddLabelToAccount(int32_t labelId, int32_t accountId) {
    return RunPersistencyOperation([&] {
        EnsureLinksOpen();
        // Link ids are drawn from the Id field, the same way AddLabel draws label ids.
        const int32_t id = m_links->GetNextId(kLabelLinkId);
        auto append = m_links->Append(TableEditOptions{id, true});
        m_links->SetInt32(kLabelLinkId, id);
        m_links->SetInt32(kLabelLinkLabelId, labelId);
        m_links->SetInt32(kLabelLinkAccountId, accountId);
        append->Commit();
        return id;
    });
}

void AccountLabelPersistencyCodeBase::RemoveLabelFromAccount(int32_t labelId, int32_t accountId) {
    RunPersistencyOperation([&] {
        EnsureLinksOpen();
        SearchKey key = MakeSearchKey(*m_links);
        // The parts follow the items of LblToAcc_tag: label id first, then account id, each 10
        // wide.
        AppendIntegerToSearchKey(key, labelId, 10);
        AppendIntegerToSearchKey(key, accountId, 10);
        m_links->SelectTag("LblToAcc_tag");
        if (!m_links->SeekExact(key)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << kAccountLabelPrefix << "Account with id " << accountId
                                                          << " wasn't found in the database");
        }
        // Deletes the record the seek landed on; Commit makes the deletion final.
        m_links->Delete(TableEditOptions{0, true})->Commit();
    });
}

void AccountLabelPersistencyCodeBase::RemoveAllLabelsFromAccount(int32_t accountId) {
    RunPersistencyOperation([&] {
        EnsureLinksOpen();
        m_links->SelectTag("Acc_tag");
        // Deletes every link whose AccountId matches through Acc_tag, then Flush writes the change
        // out; an account with no links deletes nothing.
        m_links->DeleteAll(MakeIntegerSearchKey(*m_links, accountId));
        m_links->Flush();
    });
}

AccountLabelToAccountInfo AccountLabelPersistencyCodeBase::GetLabelToAccount(int32_t id) {
    return RunPersistencyOperation([&] {
        EnsureLinksOpen();
        if (!SeekInteger(*m_links, "Id_tag", id)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << kAccountLabelPrefix << "Label-to-account record with id "
                                                          << id << " wasn't found in the database");
        }
        AccountLabelToAccountInfo link;
        ReadAccountLabelLink(*m_links, link);
        return link;
    });
}

IAccountLabelPersistency::LinkIterator AccountLabelPersistencyCodeBase::EnumerateLabelToAccount() {
    return RunPersistencyOperation([&] {
        EnsureLinksOpen();
        return MakeCursorEnumerator<AccountLabelToAccountInfo>(
            m_links, "Id_tag", "", CodeBaseTableCursor::Forward, ReadAccountLabelLink,
            [](ICodeBaseTable& table, const AccountLabelToAccountInfo&) {
                // The enumeration ends at the first deleted record instead of skipping over it.
                return table.IsDeleted() ? CursorVerdict::Stop : CursorVerdict::Yield;
            });
    });
}

IAccountLabelPersistency::IdIterator AccountLabelPersistencyCodeBase::EnumerateLinkedIds(const char* tag,
                                                                                       int keyPosition,
                                                                                       int32_t value,
                                                                                       int yieldPosition) {
    return RunPersistencyOperation([&] {
        EnsureLinksOpen();
        // The cursor starts at the first record keyed by the value, and the stop check ends it at
        // the first record whose key field differs. For EnumerateAccountLabels(7) on Acc_tag, each
        // link with AccountId 7 yields its LabelId, and the first link with another AccountId
        // stops the walk.
        return MakeCursorEnumerator<int32_t>(
            m_links, tag, GetSearchKeyText(MakeIntegerSearchKey(*m_links, value)), kForwardExactCursor,
            [yieldPosition](ICodeBaseTable& table, int32_t& id) { id = table.GetInt32(yieldPosition); },
            [keyPosition, value](ICodeBaseTable& table, const int32_t&) {
                return table.GetInt32(keyPosition) == value ? CursorVerdict::Yield : CursorVerdict::Stop;
            });
    });
}

IAccountLabelPersistency::IdIterator AccountLabelPersistencyCodeBase::EnumerateLabelAccounts(int32_t labelId) {
    // Gives the account ids linked to one label, found through Lbl_tag.
    return EnumerateLinkedIds("Lbl_tag", kLabelLinkLabelId, labelId, kLabelLinkAccountId);
}

IAccountLabelPersistency::IdIterator AccountLabelPersistencyCodeBase::EnumerateAccountLabels(int32_t accountId) {
    // Gives the label ids linked to one account, found through Acc_tag.
    return EnumerateLinkedIds("Acc_tag", kLabelLinkAccountId, accountId, kLabelLinkLabelId);
}
