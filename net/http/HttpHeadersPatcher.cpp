/*
 * Keeps the process-wide extra headers in a singleton built on first use and guarded by a shared
 * mutex. Adds take the lock exclusively; readers get a copy under a shared lock. The constructor
 * adds the application-info header before any caller can read.
 */
#include "net/http/HttpHeadersPatcher.h"

#include <mutex>

#include "base/Exception.h"
#include "core/config/ProductVersion.h"
#include "core/logging/HttpHeaderValues.h"
#include "core/logging/Logger.h"

HttpHeadersPatcher& HttpHeadersPatcher::Instance() {
    static HttpHeadersPatcher instance;
    return instance;
}

HttpHeadersPatcher::HttpHeadersPatcher() {
    AddHeader("X-Application-Info", GetProgramBaseName() + "/" + GetProductVersion(false));
}

void HttpHeadersPatcher::AddHeader(const std::string& name, const std::string& value) {
    std::unique_lock<std::shared_mutex> lock(m_lock);
    if (!m_headers.emplace(name, value).second) {
        // Released before the throw, so building the exception runs without holding the lock.
        lock.unlock();
        throw SpecificException<105>("[HttpHeadersPatcher] Header '" + name + "' already existed");
    }
}

HttpHeaderMap HttpHeadersPatcher::GetHeaders() const {
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_headers;
}

void HttpHeadersPatcher::SetApplicationKind(int32_t kind) {
    // Goes through AddHeader, so a second call throws 105.
    AddHeader("User-Agent", MakeApplicationInfo(kind));
}
