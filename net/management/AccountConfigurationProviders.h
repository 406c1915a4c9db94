#pragma once

#include <string>

#include "base/Fraction.h"

// Account-level settings a management node hands out as texts.
class IAccountConfigurationProvider {
public:
    // Compact JSON texts of the "config" reply.
    virtual void GetAccountInfo(std::string& accountInfo) = 0;
    virtual void GetFeatures(std::string& features) = 0;
    // Seconds to add to the local time to get the cloud's time.
    virtual void GetClientToCloudTimeDifference(Fraction& difference) = 0;
    virtual void GetProfile(std::string& profile) = 0;
    virtual ~IAccountConfigurationProvider() = default;
};

class IAntiCryptoOptionsProvider {
public:
    virtual void GetAntiCryptoOptions(std::string& options) = 0;
    virtual ~IAntiCryptoOptionsProvider() = default;
};

class ICertificatesProvider {
public:
    virtual void GetCertificates(std::string& certificates) = 0;
    virtual ~ICertificatesProvider() = default;
};
