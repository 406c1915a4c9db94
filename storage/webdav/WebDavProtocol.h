#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/util/RetryableActionException.h"
#include "core/util/Uri.h"
#include "core/util/Win32Helpers.h"
#include "net/http/HttpConnectionSettings.h"
#include "net/http/IHttpClient.h"
#include "storage/catalog/SharedPath.h"
#include "storage/webdav/UriSet.h"

// What a WebDAV catalog shares with its streams: the one HTTP connection,
// the base addresses and the connection settings kept alive with them.
struct WebDavLink {
    std::shared_ptr<IHttpRequest> connection;
    std::shared_ptr<UriSet> addresses;
    std::shared_ptr<HttpConnectionSettings> settings;
};

// The address of a catalog path below the current base address.
Uri WebDavAddress(const Uri& base, const SharedPath& path);
// The wire form of an address; a folder's ends in "/", a file's never. The
// path is percent-encoded so that "?", "#" and "%" in names stay in the path.
std::string WebDavUrlText(const Uri& address, bool folder);

// One request. A status that means the server cannot be reached now (408,
// 502, 503, 504) fails as "Failed to connect" before the caller looks at it.
HttpResponse WebDavPerform(IHttpRequest& connection, const HttpRequest& request,
                           IHttpBodySource& body, IHttpResponseSink& sink);

// MKCOL; a missing parent (409) is created first, then the MKCOL is sent once more.
void WebDavCreateFolder(IHttpRequest& connection, const Uri& address);
// PROPFIND with depth 0; false for 404.
bool WebDavGetResourceInfo(IHttpRequest& connection, const Uri& address, bool folder, FileInfo& info);
bool WebDavExists(IHttpRequest& connection, const Uri& address, bool folder);

// What listing a missing folder does.
enum class WebDavMissingFolder { Create, Empty, Fail };
std::vector<FileInfo> WebDavList(IHttpRequest& connection, const Uri& address, WebDavMissingFolder mode);
void WebDavRemove(IHttpRequest& connection, const Uri& address, bool folder);
void WebDavMove(IHttpRequest& connection, const Uri& from, const Uri& to, bool folder, bool overwrite);

// Runs a catalog operation; a lost connection moves the set to another base
// address and leaves as a NoConnectionException that names the address that failed.
template <typename Action>
auto RethrowWithAddressSwitch(UriSet& addresses, const Action& action) {
    try {
        return action();
    } catch (const NoConnectionException& failure) {
        const UriAuthority authority = addresses.Current().GetAuthority();
        addresses.PickRandom();
        const std::string text = "[" + authority.Host + ":" + authority.Port + "] " + failure.what();
        if (failure.HasTimeLimit()) throw NoConnectionException(text, failure.Code(), failure.TimeLimit());
        throw NoConnectionException(text, failure.Code());
    }
}
