#pragma once

#include <cstdint>
#include <string>

#include "core/util/StorageNodeEndpoint.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/factories/ICatalogFactory.h"
#include "storage/factories/RemoteCatalogsFactory.h"

// Catalogs over a source storage node for a synchronizer: every request
// gets a new remote catalog, read through a cabinet-validating catalog.
// The remote factory is borrowed and must outlive this one.
class SourceCatalogFactory : public ICatalogFactory {
public:
    // `attemptsLimit` bounds the retries of every read of a file.
    SourceCatalogFactory(RemoteCatalogsFactory* remoteFactory, StorageNodeEndpoint endpoint,
                         uint64_t attemptsLimit = DefaultAttemptsLimit);

    // The root is the endpoint's; the synchronizer asks for "" only.
    CatalogPtr CreateCatalog(const std::string& root) override;

protected:
    CatalogPtr CreateRemoteCatalog();
    uint64_t Limit() const { return m_limit; }

private:
    RemoteCatalogsFactory* m_remoteFactory;
    StorageNodeEndpoint m_endpoint;
    uint64_t m_limit;
};

// The same for one account's cabinets: each cabinet is validated for the
// account, and a bad one is kept in the pocket folder (same relative path)
// and refused with 519, which the synchronizer counts as an invalid cabinet. One validating layer only: a second,
// inner one without the pocket would refuse the bad cabinet before it could
// be kept. Files read whole are fetched into the spool folder (empty: the
// system's folder for temporary files) before they are checked; copies go
// straight into the target's writer. Either way a file listed with more
// bytes than the spool folder's disk has free is refused unfetched, so the
// spool folder should lie on the target's disk.
class AccountSourceCatalogFactory : public SourceCatalogFactory {
public:
    AccountSourceCatalogFactory(RemoteCatalogsFactory* remoteFactory, StorageNodeEndpoint endpoint,
                                std::string account, std::string pocketFolder,
                                uint64_t attemptsLimit = DefaultAttemptsLimit, std::string spoolFolder = std::string());

    CatalogPtr CreateCatalog(const std::string& root) override;

private:
    std::string m_account;
    std::string m_pocketFolder;
    std::string m_spoolFolder;
};
