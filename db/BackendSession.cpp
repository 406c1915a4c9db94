#include "db/BackendSession.h"

#include "db/DbExceptions.h"

namespace db {

namespace {
// Idle statements kept per description.
constexpr size_t kCachedPerKey = 4;
}  // namespace

StatementHandle::StatementHandle(BackendSession& session, std::shared_ptr<const StatementText> text,
                                 uint64_t key)
    : m_session(session), m_text(std::move(text)), m_key(key), m_parameters(m_text) {
    m_session.Register(this);
}

StatementHandle::~StatementHandle() { m_session.Unregister(this); }

void BackendSession::ThrowNotOpen(const std::string& queryText) const {
    throw NoConnectionException("The database connection is not open (" + Describe() + ")", queryText);
}

void BackendSession::CloseSession() {
    m_cache.clear();
    for (StatementHandle* handle : m_live) {
        handle->Release();
    }
    CloseBackend();
}

std::unique_ptr<StatementHandle> BackendSession::TakeCached(uint64_t key, const std::string& text) {
    auto found = m_cache.find(key);
    if (found == m_cache.end()) return nullptr;
    auto& handles = found->second;
    for (auto it = handles.begin(); it != handles.end(); ++it) {
        if ((*it)->Text()->text == text) {
            std::unique_ptr<StatementHandle> handle = std::move(*it);
            handles.erase(it);
            return handle;
        }
    }
    return nullptr;
}

void BackendSession::ReturnToCache(std::unique_ptr<StatementHandle> handle) {
    if (!IsOpen()) return;
    auto& handles = m_cache[handle->Key()];
    if (handles.size() < kCachedPerKey) {
        handles.push_back(std::move(handle));
    }
}

}  // namespace db
