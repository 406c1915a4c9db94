#pragma once

#include <memory>
#include <string>

#include "service/soap/ISoapManagementServiceSession.h"

// Makes management sessions of one protocol, with a stored visa or without
// one; the caller owns each session made.
class IManagementSessionFactory {
public:
    virtual std::unique_ptr<ISoapManagementServiceSession> CreateWithVisa(const std::string& visa) = 0;
    virtual std::unique_ptr<ISoapManagementServiceSession> Create() = 0;
    virtual ~IManagementSessionFactory() = default;
};
