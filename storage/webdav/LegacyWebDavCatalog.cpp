/*
 * Gives the path-based WebDAV catalog a navigable face: it tracks the current folder as a path and
 * a depth, checks each name, and hands each operation to the path catalog at the current path
 * joined with that name.
 */
#include "storage/webdav/LegacyWebDavCatalog.h"

#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogEntryName.h"

namespace {

void CheckLegacyWebDavName(const std::string& name) {
    if (!IsPlainCatalogEntryName(name)) {
        throw GeneralSynchronizationException("[WebDAV Protocol] Invalid entry name \"" + name + "\"", 105);
    }
}

}  // namespace

namespace SynchronizationLegacy {

// m_link is declared first, so it is copied before `link` moves into m_paths.
WebDavCatalog::WebDavCatalog(WebDavLink link) : m_link(link), m_paths(std::move(link)) {}

SharedPath WebDavCatalog::PathOf(const std::string& name) const {
    CheckLegacyWebDavName(name);
    return m_current / name;
}

void WebDavCatalog::Descend(const std::string& name, bool createIfMissing) {
    CheckLegacyWebDavName(name);
    m_current /= name;
    // Only the outermost creating descent is kept: Descend(a,false) then Descend(b,true) sets 1,
    // and the Ascend back to depth 1 clears it.
    if (createIfMissing && m_creationDepth == -1) m_creationDepth = m_depth;
    ++m_depth;
}

void WebDavCatalog::Ascend() {
    if (m_depth == 0) throw GeneralSynchronizationException("Cannot ascend: root reached.", 101);
    m_current = m_current.Parent();
    --m_depth;
    if (m_depth <= m_creationDepth) m_creationDepth = -1;
}

std::vector<FileInfo> WebDavCatalog::List() {
    const WebDavMissingFolder mode =
        !m_current.Empty() && m_creationDepth != -1 ? WebDavMissingFolder::Create : WebDavMissingFolder::Fail;
    return RethrowWithAddressSwitch(*m_link.addresses, [&] {
        return WebDavList(*m_link.connection, WebDavAddress(m_link.addresses->Current(), m_current), mode);
    });
}

}  // namespace SynchronizationLegacy
