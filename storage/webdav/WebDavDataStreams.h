#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "storage/catalog/DataStream.h"
#include "storage/catalog/SharedPath.h"
#include "storage/webdav/WebDavProtocol.h"

// A file of a WebDAV catalog, moved with one request per Transfer. The
// stream keeps a byte position, so a transfer may start inside the file and
// a failed one can be rolled back and tried again. A lost connection moves
// the shared address set to another base address.
class WebDavDataStream : public IDataStream {
public:
    WebDavDataStream(WebDavLink link, SharedPath path);

    void Abort() override;
    void StartTransfer() override { m_mark = m_position; }
    void EndTransfer() override {}
    void RollbackTransfer() override { m_position = m_mark; }
    bool Skip(int64_t count) override;
    // Nothing to do: an upload is complete when its Transfer returns.
    void Close() override {}
    void Stop() override {}
    DataStreamState GetState() override { return m_state; }
    // The whole path below the base address.
    std::string GetName() override { return m_path.String(); }
    uint64_t GetOccupiedSize() override;

protected:
    Uri AddressOf(const SharedPath& path) const;

    WebDavLink m_link;
    SharedPath m_path;
    DataStreamState m_state = DataStreamState::EndOfData;
    int64_t m_position = 0;
    int64_t m_mark = 0;
    int64_t m_moved = 0;
    ITransferCallback* m_callback = nullptr;
    // A failure of the callback, kept out of the HTTP library's frames and
    // thrown once the request has returned.
    std::exception_ptr m_callbackFailure;
};

// GET, with a range when the transfer starts inside the file or has a count.
// Only the body of a successful reply reaches the callback, and never more
// than the count: a server that ignores the range fails the transfer
// (RangeRequestNotSupportedException, 246) instead of delivering the wrong bytes.
// Counted transfers read ahead up to 8 MiB, which later counted transfers
// of the same stream take without a request.
class WebDavReadDataStream : public WebDavDataStream, private IHttpResponseSink {
public:
    WebDavReadDataStream(WebDavLink link, SharedPath path);
    ~WebDavReadDataStream() override;

    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;

private:
    void OnStatus(int32_t statusCode, const std::string& reasonPhrase) override;
    void OnHeader(const std::string&, const std::string&) override {}
    size_t OnData(const char* data, size_t size) override;

    int64_t Deliver(const uint8_t* data, int64_t size);

    int32_t m_status = 0;
    bool m_ranged = false;
    int64_t m_limit = -1;
    // The bytes the current request's range asks for (-1: no range count)
    // and the body bytes its reply brought so far.
    int64_t m_asked = -1;
    int64_t m_received = 0;
    // Bytes read ahead of the caller's count, from m_windowStart on: a file
    // read in pieces costs one request a window, not one a piece. Its storage
    // is sized once per request and passed on to the thread's next reader.
    std::vector<uint8_t> m_window;
    int64_t m_windowStart = 0;
    // From the first reply's Content-Range; -1 until known.
    int64_t m_fileSize = -1;
};

// PUT to "_" + name beside the target, then MOVE onto the target, so a file
// under its final name is always whole; an empty file is written directly.
// Every Transfer writes the whole file: a transfer that would start inside
// the file is refused, since the server would store the tail alone.
class WebDavWriteDataStream : public WebDavDataStream, private IHttpBodySource {
public:
    using WebDavDataStream::WebDavDataStream;

    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override;

private:
    size_t Read(char* buffer, size_t capacity) override;
    HttpResponse Put(const Uri& target, int64_t size);
    void Upload(int64_t size);

    SharedPath m_temporaryPath;
    int64_t m_expected = -1;
};
