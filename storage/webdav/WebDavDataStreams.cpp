/*
 * Reads and writes one remote file over a WebDAV link, each stream serving as the connection's
 * response sink (GET) or body source (PUT). A reader keeps a position. A counted read asks for a
 * byte range stretched ahead up to kWebDavReadAhead once the file size is known. It hands the
 * caller only the counted bytes and keeps the rest in a window, which serves later reads at that
 * position without a request. A writer must start at byte 0: it uploads non-empty content to a
 * temporary path and moves it over the target, and creates a missing parent folder once. Failures
 * raised inside the callbacks are kept in m_callbackFailure and rethrown instead of the
 * connection's own error.
 */
#include "storage/webdav/WebDavDataStreams.h"

#include "core/util/RetryableAction.h"
#include "core/util/SynchronizationException.h"
#include "net/http/TextRequests.h"
#include "storage/catalog/CatalogNames.h"
#include "storage/webdav/WebDavStatusErrors.h"

namespace {

// Pre-deletes, moves and clean-ups try again after a lost connection only.
constexpr uint64_t kWebDavStreamAttempts = 3;
// How far a counted read reads ahead.
constexpr int64_t kWebDavReadAhead = 8 * 1024 * 1024;

// Retries the step only on NoConnectionException, through RunRetryable with kWebDavStreamAttempts
// as its limit; any other failure leaves at once.
template <typename Action>
void RunWebDavStreamStep(const Action& action) {
    RunRetryable<NoConnectionException>(action, NoRetryHook{}, kWebDavStreamAttempts);
}

// The storage of the last read-ahead window of this thread's readers: a
// synchronization reads file after file, and a fresh window of megabytes for
// each costs more in page faults and regrowth than the copy itself.
thread_local std::vector<uint8_t> tSpareReadWindow;

// Sink for PUT replies: status and headers are dropped and the body is accepted whole. Upload
// reads the status from the HttpResponse that Put returns.
class WebDavStreamDiscardSink : public IHttpResponseSink {
public:
    void OnStatus(int32_t, const std::string&) override {}
    void OnHeader(const std::string&, const std::string&) override {}
    size_t OnData(const char*, size_t size) override { return size; }
};

}  // namespace

WebDavDataStream::WebDavDataStream(WebDavLink link, SharedPath path)
    : m_link(std::move(link)), m_path(std::move(path)) {}

void WebDavDataStream::Abort() { m_link.connection->Abort(); }

// Costs no request: the next Transfer looks up the window or builds its range from the new
// position.
bool WebDavDataStream::Skip(int64_t count) {
    m_position += count;
    m_mark = m_position;
    return true;
}

Uri WebDavDataStream::AddressOf(const SharedPath& path) const {
    return WebDavAddress(m_link.addresses->Current(), path);
}

// Queries the resource at the current address each time; a resource the server does not report
// throws ResourceNotFoundException.
uint64_t WebDavDataStream::GetOccupiedSize() {
    FileInfo info;
    if (!WebDavGetResourceInfo(*m_link.connection, AddressOf(m_path), false, info)) {
        throw ResourceNotFoundException("Failed to get occupied size of WebDAV stream.");
    }
    return info.Size;
}

// Takes this thread's spare storage, so capacity grown by an earlier reader is reused; clear drops
// stale bytes but keeps the capacity.
WebDavReadDataStream::WebDavReadDataStream(WebDavLink link, SharedPath path)
    : WebDavDataStream(std::move(link), std::move(path)) {
    m_window.swap(tSpareReadWindow);
    m_window.clear();
}

// Hands the storage back only if it is larger than what the thread holds now; the smaller one dies
// with this stream.
WebDavReadDataStream::~WebDavReadDataStream() {
    if (m_window.capacity() > tSpareReadWindow.capacity()) m_window.swap(tSpareReadWindow);
}

// Delivers at most count bytes from m_position and returns how many the callback took. m_moved
// counts only this call.
int64_t WebDavReadDataStream::Transfer(ITransferCallback& callback, OptionalByteCount count) {
    m_state = DataStreamState::Ready;
    m_callback = &callback;
    m_moved = 0;
    // Nothing to read is no request: "bytes=p-(p-1)" is not a range.
    if (count.IsSet() && count.GetValue(0) <= 0) return 0;
    // -1 means uncounted: the rest of the file streams with no limit and fills no window.
    const int64_t wanted = count.IsSet() ? count.GetValue(0) : -1;
    const int64_t windowEnd = m_windowStart + static_cast<int64_t>(m_window.size());
    // Served from memory when the whole span lies in the window. With m_windowStart 1000 and 8 MiB
    // kept, a read of 4096 at position 5000 copies from offset 4000.
    if (wanted > 0 && m_position >= m_windowStart && m_position + wanted <= windowEnd) {
        try {
            Deliver(m_window.data() + (m_position - m_windowStart), wanted);
        } catch (...) {
            m_state = DataStreamState::Failed;
            throw;
        }
        return m_moved;
    }
    // Any request drops the window; only this reply's bytes beyond the count refill it.
    m_window.clear();
    try {
        HttpRequest request(HttpGet, WebDavUrlText(AddressOf(m_path), false));
        m_limit = wanted;
        // The window begins right after the counted bytes, where OnData starts appending the
        // surplus.
        m_windowStart = m_position + std::max<int64_t>(wanted, 0);
        if (count.IsSet()) {
            int64_t last = m_position + wanted - 1;
            // With position 0, wanted 4096 and m_fileSize 20 MiB, last becomes 8 MiB - 1. Near the
            // end, min caps last at the file's final byte, and max keeps at least the wanted span.
            if (m_fileSize >= 0) last = std::max(last, std::min(m_position + kWebDavReadAhead, m_fileSize) - 1);
            request.SetRange(m_position, last);
            m_asked = last - m_position + 1;
        } else if (m_position > 0) {
            request.SetRangeFrom(m_position);
        }
        if (!count.IsSet()) m_asked = -1;
        // For example, 8 MiB asked and 4096 wanted reserves 8 MiB - 4096 for the surplus.
        if (m_asked > wanted && wanted > 0) m_window.reserve(static_cast<size_t>(m_asked - wanted));
        m_received = 0;
        m_ranged = request.HasRangeHeader();
        request.SetHeader("Translate", "f");
        m_status = 0;
        MemoryBodySource nothing("");
        m_callbackFailure = nullptr;
        HttpResponse response;
        try {
            // If the connection fails after OnData stored a failure, that stored failure is
            // rethrown instead of the connection's error about the cut-off reply.
            response = WebDavPerform(*m_link.connection, request, nothing, *this);
        } catch (...) {
            if (m_callbackFailure) std::rethrow_exception(m_callbackFailure);
            throw;
        }
        const int32_t status = response.m_statusCode;
        if (status != 200 && status != 204 && status != 206) {
            ThrowWebDavStatusError(response, "Failed to download file", 223);
        }
        // A server that ignores Range would send the file from byte 0, which is useless at this
        // position.
        if (m_ranged && status != 206) {
            throw RangeRequestNotSupportedException("Range requests not supported");
        }
        // Looked up by its lower-case name. "bytes 0-8388607/20971520" yields 20971520, while "*",
        // non-digits or 19 and more digits are ignored, so stoll cannot overflow.
        const auto total = response.m_headers.find("content-range");
        if (total != response.m_headers.end()) {
            const size_t slash = total->second.rfind('/');
            if (slash != std::string::npos && total->second.find_first_not_of("0123456789", slash + 1) == std::string::npos &&
                total->second.size() > slash + 1 && total->second.size() - slash < 20) {
                m_fileSize = std::stoll(total->second.substr(slash + 1));
            }
        }
    } catch (const NoConnectionException&) {
        // The window is dropped because it may hold part of a failed reply. A lost connection also
        // picks an address anew for every user of the set.
        m_window.clear();
        m_link.addresses->PickRandom();
        m_state = DataStreamState::Failed;
        throw;
    } catch (...) {
        m_window.clear();
        m_state = DataStreamState::Failed;
        throw;
    }
    return m_moved;
}

// Capping at size keeps a callback that reports more than it got from moving the position past the
// data.
int64_t WebDavReadDataStream::Deliver(const uint8_t* data, int64_t size) {
    const uint64_t taken = m_callback->OnDataTransfered(data, static_cast<uint64_t>(size));
    const int64_t moved = static_cast<int64_t>(std::min<uint64_t>(taken, static_cast<uint64_t>(size)));
    m_position += moved;
    m_moved += moved;
    return moved;
}

void WebDavReadDataStream::OnStatus(int32_t statusCode, const std::string&) { m_status = statusCode; }

size_t WebDavReadDataStream::OnData(const char* data, size_t size) {
    // An error page, or a whole file where a range was asked for, is not file data.
    if (m_status < 200 || m_status > 299) return size;
    // Taking nothing ends the reply; Transfer then reports the missing range support.
    if (m_ranged && m_status != 206) return 0;
    // A node that sends more than the range asked for (the size the listing
    // announced) is not sending the file.
    m_received += static_cast<int64_t>(size);
    // m_received counts every data byte. With 8 MiB asked, the first byte beyond that fails the
    // read with code 223, kept for Transfer to rethrow.
    if (m_asked >= 0 && m_received > m_asked) {
        m_callbackFailure = std::make_exception_ptr(GeneralSynchronizationException(
            "[WebDAV Protocol] Failed to download file : the node sent more than the " + std::to_string(m_asked) +
                " bytes asked for of " + m_path.String(),
            223));
        return 0;
    }
    size_t offered = size;
    // With m_limit 4096, m_moved 4000 and a chunk of 1000, 96 bytes are offered and the other 904
    // go to the window.
    if (m_limit >= 0) offered = static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(m_limit - m_moved, static_cast<int64_t>(size))));
    int64_t taken = 0;
    // A throwing callback is kept, and taking nothing cuts the reply off.
    try {
        if (offered > 0) taken = Deliver(reinterpret_cast<const uint8_t*>(data), static_cast<int64_t>(offered));
    } catch (...) {
        m_callbackFailure = std::current_exception();
        return 0;
    }
    // Less than offered stops the transfer.
    if (taken < static_cast<int64_t>(offered)) return static_cast<size_t>(taken);
    // What goes beyond the count is kept for the next transfers.
    if (offered < size) m_window.insert(m_window.end(), reinterpret_cast<const uint8_t*>(data) + offered,
                                        reinterpret_cast<const uint8_t*>(data) + size);
    return size;
}

// The connection calls this for body bytes. With a known size it never asks beyond what remains,
// and it returns 0 once m_moved reaches m_expected; for a size of -1, a source giving 0 ends the
// body.
size_t WebDavWriteDataStream::Read(char* buffer, size_t capacity) {
    if (m_expected >= 0) capacity = static_cast<size_t>(std::min<int64_t>(m_expected - m_moved, static_cast<int64_t>(capacity)));
    if (capacity == 0) return 0;
    uint64_t given = 0;
    try {
        given = m_callback->OnNewDataRequested(reinterpret_cast<uint8_t*>(buffer), capacity);
        // A source that ends before the announced size would leave the
        // server waiting for the rest.
        if (given == 0 && m_expected >= 0) {
            throw GeneralSynchronizationException("[WebDAV Protocol] Failed to upload file : the source ended after " +
                                                      std::to_string(m_moved) + " of " + std::to_string(m_expected) +
                                                      " bytes",
                                                  222);
        }
    } catch (...) {
        // Kept so that Put rethrows the source's own failure, not the connection's.
        m_callbackFailure = std::current_exception();
        throw;
    }
    const size_t taken = static_cast<size_t>(std::min<uint64_t>(given, capacity));
    m_position += static_cast<int64_t>(taken);
    m_moved += static_cast<int64_t>(taken);
    return taken;
}

// A size of -1 sends the body with SetTransferEncoding instead of Content-Length; m_expected tells
// Read the limit.
HttpResponse WebDavWriteDataStream::Put(const Uri& target, int64_t size) {
    HttpRequest request(HttpPut, WebDavUrlText(target, false));
    if (size >= 0) {
        request.SetContentLength(size);
    } else {
        request.SetTransferEncoding(1);
    }
    request.SetContentType("application/octet-stream");
    request.SetHeader("Translate", "f");
    WebDavStreamDiscardSink sink;
    m_expected = size;
    m_callbackFailure = nullptr;
    try {
        return WebDavPerform(*m_link.connection, request, *this, sink);
    } catch (...) {
        if (m_callbackFailure) std::rethrow_exception(m_callbackFailure);
        throw;
    }
}

void WebDavWriteDataStream::Upload(int64_t size) {
    // Empty files go straight to their path. Any other upload, one of unknown size included, lands
    // at the temporary path first, so the target changes only through the final move.
    const bool viaTemporary = size != 0;
    if (viaTemporary) m_temporaryPath = TemporaryUploadPath(m_path);
    const SharedPath& targetPath = viaTemporary ? m_temporaryPath : m_path;
    // A left-over of an earlier attempt must not receive this one's bytes.
    RunWebDavStreamStep([&] {
        try {
            WebDavRemove(*m_link.connection, AddressOf(targetPath), false);
        } catch (const ResourceNotFoundException&) {
        }
    });
    HttpResponse response = Put(AddressOf(targetPath), size);
    const int32_t status = response.m_statusCode;
    if (status == 409 || status == 403 || status == 500) {
        // Servers answer these for a missing folder: create it and try once more.
        WebDavCreateFolder(*m_link.connection, AddressOf(m_path.Parent()));
        if (m_moved > 0) {
            // The body was consumed by the refused request and cannot be
            // sent again from here: the caller rolls back and repeats.
            throw RetryableActionException(
                "[WebDAV Protocol] Failed to upload file : parent folder was missing and is created now", 222);
        }
        // The second PUT's status passes the same check below and is not retried again.
        response = Put(AddressOf(targetPath), size);
    }
    if (response.m_statusCode != 200 && response.m_statusCode != 201 && response.m_statusCode != 204) {
        ThrowWebDavStatusError(response, "Failed to upload file", 222);
    }
    // The move overwrites the target. When it fails other than by a lost connection, Transfer
    // removes the temporary.
    if (viaTemporary) {
        RunWebDavStreamStep([&] {
            WebDavMove(*m_link.connection, AddressOf(m_temporaryPath), AddressOf(m_path), false, true);
        });
    }
}

int64_t WebDavWriteDataStream::Transfer(ITransferCallback& callback, OptionalByteCount count) {
    m_state = DataStreamState::Ready;
    m_callback = &callback;
    m_moved = 0;
    const int64_t size = count.IsSet() ? count.GetValue(0) : -1;
    // Read advances m_position, so a second transfer on a stream that already sent bytes, or one
    // after Skip, is refused.
    if (m_position != 0) {
        m_state = DataStreamState::Failed;
        throw GeneralSynchronizationException(
            "[WebDAV Protocol] Failed to upload file : an upload cannot start at byte " +
                std::to_string(m_position) + " of " + m_path.String() + "; it restarts from byte 0",
            222);
    }
    try {
        Upload(size);
    } catch (const NoConnectionException&) {
        // A lost connection skips the clean-up below, which would need the connection, and picks
        // an address anew before leaving.
        m_link.addresses->PickRandom();
        m_state = DataStreamState::Failed;
        throw;
    } catch (...) {
        m_state = DataStreamState::Failed;
        // m_temporaryPath is set only for non-empty uploads; removing it is best effort and never
        // replaces the original failure.
        if (size != 0 && !m_temporaryPath.Empty()) {
            try {
                RunWebDavStreamStep(
                    [&] { WebDavRemove(*m_link.connection, AddressOf(m_temporaryPath), false); });
            } catch (...) {
                // The next upload of this file removes what is left.
            }
        }
        throw;
    }
    return m_moved;
}
