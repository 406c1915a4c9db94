#include "commands/storagenode/SourceCatalogFactory.h"

#include <utility>

#include "storage/cabinets/CabinetValidatingCatalog.h"
#include "storage/catalog/CatalogRetries.h"

SourceCatalogFactory::SourceCatalogFactory(RemoteCatalogsFactory* remoteFactory, StorageNodeEndpoint endpoint,
                                           uint64_t attemptsLimit)
    : m_remoteFactory(remoteFactory), m_endpoint(std::move(endpoint)), m_limit(attemptsLimit) {}

CatalogPtr SourceCatalogFactory::CreateRemoteCatalog() { return m_remoteFactory->CreateCatalog(m_endpoint); }

CatalogPtr SourceCatalogFactory::CreateCatalog(const std::string&) {
    return std::make_shared<CabinetValidatingCatalog>(CreateRemoteCatalog(), m_limit);
}

AccountSourceCatalogFactory::AccountSourceCatalogFactory(RemoteCatalogsFactory* remoteFactory,
                                                         StorageNodeEndpoint endpoint, std::string account,
                                                         std::string pocketFolder, uint64_t attemptsLimit,
                                                         std::string spoolFolder)
    : SourceCatalogFactory(remoteFactory, std::move(endpoint), attemptsLimit),
      m_account(std::move(account)),
      m_pocketFolder(std::move(pocketFolder)),
      m_spoolFolder(std::move(spoolFolder)) {}

CatalogPtr AccountSourceCatalogFactory::CreateCatalog(const std::string&) {
    return std::make_shared<CabinetValidatingCatalog>(CreateRemoteCatalog(), m_account, m_pocketFolder, true,
                                                      Limit(), m_spoolFolder);
}
