#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>

#include "net/http/HttpHeaderMap.h"

// The headers every request of the process carries: "X-Application-Info"
// from the start, "User-Agent" once the application kind is set. Request
// threads read them while the main thread may still add.
class HttpHeadersPatcher {
public:
    static HttpHeadersPatcher& Instance();

    // Throws SpecificException<105> when the name (in any case) is present.
    void AddHeader(const std::string& name, const std::string& value);
    HttpHeaderMap GetHeaders() const;
    // "User-Agent": the application's name, "/" and the product version.
    void SetApplicationKind(int32_t kind);

private:
    HttpHeadersPatcher();

    HttpHeaderMap m_headers;
    mutable std::shared_mutex m_lock;
};
