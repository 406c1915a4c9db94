#pragma once

#include <memory>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/logging/ThreadGuard.h"
#include "core/util/IForwardIterator.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IDownloadLinkPersistency.h"

// Download-link verbs in the table "verb".
class VerbPersistencyCodeBase : public IDownloadLinkPersistency, public ICodeBaseTableOpener {
public:
    explicit VerbPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~VerbPersistencyCodeBase() override;
    VerbPersistencyCodeBase(const VerbPersistencyCodeBase&) = delete;
    VerbPersistencyCodeBase& operator=(const VerbPersistencyCodeBase&) = delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddDownloadLink(const std::string& verb) override;
    void ModifyDownloadLink(const ShortLinkInfo& link) override;
    ShortLinkInfo GetDownloadLinkByVerb(const std::string& verb) override;
    // Looks at the oldest verb only: when it is not old enough, no other is.
    // A banned verb is handed out too, as on the SQL side.
    ShortLinkInfo GetUnusedDownloadLink(const UnixTime& now) override;
    // Every verb, ascending Id; no lock.
    std::unique_ptr<IForwardIterator<ShortLinkInfo>> EnumerateDownloadLinks();

private:
    void EnsureOpen();

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    ThreadGuard m_threadGuard;
};
