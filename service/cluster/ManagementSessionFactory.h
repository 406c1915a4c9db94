#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"
#include "service/cluster/IManagementSessionFactory.h"

// The cluster-aware SOAP sessions of the cloud commands. Contacts nobody:
// connection and log-in failures come with a session's first call. The
// provider, the callback's targets and the identity pair must outlive every
// session made; the sessions outlive the factory.
class ManagementSessionFactory : public IManagementSessionFactory {
public:
    ManagementSessionFactory(IManagementNodeProvider* nodeProvider, std::string applicationName,
                             ClusterAwareSoapManagementServiceSession::LoginCallback loginCallback,
                             int32_t doubleCheck, const BrandingIdentityPair* identity,
                             const SessionOptions& options, uint64_t retryCount);

    std::unique_ptr<ISoapManagementServiceSession> CreateWithVisa(const std::string& visa) override;
    std::unique_ptr<ISoapManagementServiceSession> Create() override;

private:
    IManagementNodeProvider* m_nodeProvider;
    std::string m_applicationName;
    ClusterAwareSoapManagementServiceSession::LoginCallback m_loginCallback;
    SessionOptions m_sessionOptions;
    uint64_t m_retryCount;
    int32_t m_doubleCheck;
    const BrandingIdentityPair* m_identity;
};
