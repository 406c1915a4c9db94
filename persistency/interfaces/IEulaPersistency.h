#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/ShortLinkInfo.h"

// A partner's answer to the end-user agreement, one record per partner.
class IEulaPersistency {
public:
    // Adds the partner's record or replaces it.
    virtual void SaveEula(const EulaInfo& eula) = 0;
    virtual EulaInfo GetEula(int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<EulaInfo>> EnumerateEulas() = 0;
    virtual ~IEulaPersistency() = default;

    // Other names callers use for the operations above.
    void SetEulaInfo(const EulaInfo& eula) { SaveEula(eula); }
    EulaInfo GetEulaInfo(int32_t partnerId) { return GetEula(partnerId); }
    std::unique_ptr<IForwardIterator<EulaInfo>> EnumerateEulaInfos() { return EnumerateEulas(); }
};
