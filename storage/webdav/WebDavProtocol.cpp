#include "storage/webdav/WebDavProtocol.h"

#include <exception>

#include "base/Exception.h"
#include "core/util/HttpBasics.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "net/http/TextRequests.h"
#include "storage/webdav/PropfindReply.h"
#include "storage/webdav/WebDavStatusErrors.h"

namespace {

// A folder listing larger than this is refused. Its entries are kept as
// they arrive, not its text, so this bounds a peer that never stops, not
// the memory of a large folder: room for some four million entries.
constexpr int64_t kMaxWebDavListingBytes = int64_t{1} << 30;

// The path characters sent as they are; "?", "#" and "%" are escaped.
constexpr const char* kWebDavPathSafe = ";:&=+$,/@!*'()";

class WebDavDiscardSink : public IHttpResponseSink {
public:
    void OnStatus(int32_t, const std::string&) override {}
    void OnHeader(const std::string&, const std::string&) override {}
    size_t OnData(const char*, size_t size) override { return size; }
};

HttpResponse WebDavSimpleRequest(IHttpRequest& connection, HttpRequest& request) {
    MemoryBodySource body("");
    WebDavDiscardSink sink;
    return WebDavPerform(connection, request, body, sink);
}

// Hands a 207 reply's body to the listing reader as it arrives; the bodies
// of other replies are dropped. A failure of the reader is kept and thrown
// once the request has returned, outside the HTTP library's frames.
class PropfindReplySink : public IHttpResponseSink {
public:
    explicit PropfindReplySink(PropfindReplyReader& reader) : m_reader(reader) {}

    void OnStatus(int32_t statusCode, const std::string&) override { m_status = statusCode; }
    void OnHeader(const std::string&, const std::string&) override {}
    size_t OnData(const char* data, size_t size) override {
        if (m_status != 207) return size;
        try {
            m_reader.Feed(data, size);
        } catch (...) {
            m_failure = std::current_exception();
            return 0;
        }
        return size;
    }

    void ThrowKeptFailure() const {
        if (m_failure) std::rethrow_exception(m_failure);
    }

private:
    PropfindReplyReader& m_reader;
    int32_t m_status = 0;
    std::exception_ptr m_failure;
};

HttpResponse WebDavPropfind(IHttpRequest& connection, const std::string& url, int depth,
                            PropfindReplyReader& reader) {
    HttpRequest request(HttpPropfind, url);
    request.SetHeader("Depth", std::to_string(depth));
    request.SetMaxReplyBytes(kMaxWebDavListingBytes);
    // A silent or trickling peer is given up after about one stall, as a
    // management node is; a large listing that keeps flowing may take as
    // long as it needs within its size cap.
    request.SetStallRule(true);
    MemoryBodySource body("");
    PropfindReplySink sink(reader);
    HttpResponse response;
    try {
        response = WebDavPerform(connection, request, body, sink);
    } catch (...) {
        sink.ThrowKeptFailure();
        throw;
    }
    sink.ThrowKeptFailure();
    return response;
}

}  // namespace

Uri WebDavAddress(const Uri& base, const SharedPath& path) {
    if (path.Empty()) return base;
    return Uri(base, path.String());
}

std::string WebDavUrlText(const Uri& address, bool folder) {
    std::string text = address.ToString(Uri::SchemeComponent | Uri::HostComponent);
    std::string path = address.GetPath();
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    text += EscapeUriComponent(path, kWebDavPathSafe);
    if (folder && text.back() != '/') text += '/';
    return text;
}

HttpResponse WebDavPerform(IHttpRequest& connection, const HttpRequest& request, IHttpBodySource& body,
                           IHttpResponseSink& sink) {
    HttpResponse response;
    connection.Perform(response, request, body, sink, false);
    const int32_t status = response.m_statusCode;
    if (status == 408 || status == 502 || status == 503 || status == 504) {
        ThrowWebDavStatusError(response, "Failed to connect", 206);
    }
    return response;
}

void WebDavCreateFolder(IHttpRequest& connection, const Uri& address) {
    HttpRequest request(HttpMkcol, WebDavUrlText(address, true));
    HttpResponse response = WebDavSimpleRequest(connection, request);
    if (response.m_statusCode == 409) {
        try {
            WebDavCreateFolder(connection, address.GetParent());
        } catch (const std::exception& failure) {
            ThrowWebDavStatusError(response, failure.what(), 230);
        }
        response = WebDavSimpleRequest(connection, request);
    }
    if (response.m_statusCode == 201 || response.m_statusCode == 405) return;
    ThrowWebDavStatusError(response, "Failed to create folder", 230);
}

bool WebDavGetResourceInfo(IHttpRequest& connection, const Uri& address, bool folder, FileInfo& info) {
    const std::string url = WebDavUrlText(address, folder);
    PropfindReplyReader reader(false, url, 227);
    const HttpResponse response = WebDavPropfind(connection, url, 0, reader);
    if (response.m_statusCode == 404) return false;
    if (response.m_statusCode == 403 && folder) {
        // Some servers refuse a file addressed as a folder ("f.txt/"):
        // the entry is asked for by its own name.
        // Otherwise the refusal stands: a forbidden folder is not a missing one.
        FileInfo entry;
        bool found = false;
        try {
            found = WebDavGetResourceInfo(connection, address, false, entry);
        } catch (const RetryableActionException&) {
            throw;
        } catch (const SynchronizationException&) {
        }
        if (found) {
            info = entry;
            return true;
        }
    }
    if (response.m_statusCode != 207) ThrowWebDavStatusError(response, "Failed to get resource information", 227);
    const std::vector<FileInfo> entries = reader.Finish();
    if (entries.empty() || (!folder && entries.size() != 1)) {
        ThrowWebDavStatusError(response, "Failed to get resource information", 227);
    }
    info = entries.front();
    return true;
}

bool WebDavExists(IHttpRequest& connection, const Uri& address, bool folder) {
    FileInfo scratch;
    return WebDavGetResourceInfo(connection, address, folder, scratch);
}

std::vector<FileInfo> WebDavList(IHttpRequest& connection, const Uri& address, WebDavMissingFolder mode) {
    const std::string url = WebDavUrlText(address, true);
    PropfindReplyReader reader(true, url, 224);
    const HttpResponse response = WebDavPropfind(connection, url, 1, reader);
    if (response.m_statusCode == 207) return reader.Finish();
    if (response.m_statusCode == 404) {
        if (mode == WebDavMissingFolder::Empty) return {};
        if (mode == WebDavMissingFolder::Create) {
            WebDavCreateFolder(connection, address);
            return WebDavList(connection, address, WebDavMissingFolder::Fail);
        }
    }
    ThrowWebDavStatusError(response, "Failed to list", 224);
}

void WebDavRemove(IHttpRequest& connection, const Uri& address, bool folder) {
    HttpRequest request(HttpDelete, WebDavUrlText(address, folder));
    const HttpResponse response = WebDavSimpleRequest(connection, request);
    if (response.m_statusCode == 200 || response.m_statusCode == 204) return;
    ThrowWebDavStatusError(response, "Failed to remove resource", 225);
}

void WebDavMove(IHttpRequest& connection, const Uri& from, const Uri& to, bool folder, bool overwrite) {
    HttpRequest request(HttpMove, WebDavUrlText(from, folder));
    request.SetHeader("Destination", WebDavUrlText(to, folder));
    request.SetHeader("Overwrite", overwrite ? "T" : "F");
    const HttpResponse response = WebDavSimpleRequest(connection, request);
    const int32_t status = response.m_statusCode;
    if (status == 200 || status == 201 || status == 204) return;
    ThrowWebDavStatusError(response, "Failed to rename resource", 226);
}
