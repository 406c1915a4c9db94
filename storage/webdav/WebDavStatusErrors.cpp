/*
 * Maps a refused status to the WebDAV catalog's exception, with the protocol name leading its
 * text.
 */
#include "storage/webdav/WebDavStatusErrors.h"

#include "core/util/SynchronizationException.h"
#include "net/http/HttpStatusErrors.h"
#include "storage/catalog/CatalogNames.h"

void ThrowWebDavStatusError(const HttpResponse& response, const std::string& text, int32_t code) {
    const std::string context = std::string(CatalogNames::kWebDavProtocol) + " " + text;
    if (response.m_statusCode == 500) {
        throw GeneralSynchronizationException(context + " : " + response.m_reasonPhrase + " (500)", code);
    }
    // Every other status goes to the shared HTTP mapping with the prefixed context.
    ThrowHttpStatusError(response, context, code);
}
