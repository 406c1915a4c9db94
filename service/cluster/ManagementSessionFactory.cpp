/*
 * Keeps the settings that ClusterAwareSoapManagementServiceSession needs and hands the same stored
 * values to every session it makes. The provider and identity pointers are kept but not owned, so
 * all sessions from one factory share them. Neither create method checks or contacts anything.
 */
#include "service/cluster/ManagementSessionFactory.h"

// Nothing is validated: a null provider or identity is stored and passed on as it is.
ManagementSessionFactory::ManagementSessionFactory(IManagementNodeProvider* nodeProvider, std::string applicationName,
                                                   ClusterAwareSoapManagementServiceSession::LoginCallback loginCallback,
                                                   int32_t doubleCheck, const BrandingIdentityPair* identity,
                                                   const SessionOptions& options, uint64_t retryCount)
    : m_nodeProvider(nodeProvider),
      m_applicationName(std::move(applicationName)),
      m_loginCallback(std::move(loginCallback)),
      m_sessionOptions(options),
      m_retryCount(retryCount),
      m_doubleCheck(doubleCheck),
      m_identity(identity) {}

// Differs from Create only by the visa, which goes in second, right after the provider.
std::unique_ptr<ISoapManagementServiceSession> ManagementSessionFactory::CreateWithVisa(const std::string& visa) {
    return std::make_unique<ClusterAwareSoapManagementServiceSession>(m_nodeProvider, visa, m_applicationName,
                                                                      m_loginCallback, m_doubleCheck, m_identity,
                                                                      m_sessionOptions, m_retryCount);
}

std::unique_ptr<ISoapManagementServiceSession> ManagementSessionFactory::Create() {
    return std::make_unique<ClusterAwareSoapManagementServiceSession>(m_nodeProvider, m_applicationName,
                                                                      m_loginCallback, m_doubleCheck, m_identity,
                                                                      m_sessionOptions, m_retryCount);
}
