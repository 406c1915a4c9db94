#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/http/HttpHeaderMap.h"
#include "net/http/IHttpClient.h"

// A body source over bytes the caller keeps alive.
class MemoryBodySource : public IHttpBodySource {
public:
    MemoryBodySource(const char* data, size_t size) : m_position(data), m_end(data + size) {}
    explicit MemoryBodySource(const std::string& text)
        : MemoryBodySource(text.data(), text.size()) {}
    // A literal lives long enough; a temporary text would not.
    explicit MemoryBodySource(const char* text) : MemoryBodySource(text, std::strlen(text)) {}
    explicit MemoryBodySource(std::string&& text) = delete;

    size_t Read(char* buffer, size_t capacity) override;

private:
    const char* m_position;
    const char* m_end;
};

// Collects the body into the caller's text and the headers into a map of
// its own (the first value of a name wins).
class TextResponseSink : public IHttpResponseSink {
public:
    explicit TextResponseSink(std::string& text) : m_text(text) {}

    void OnStatus(int32_t, const std::string&) override {}
    void OnHeader(const std::string& name, const std::string& value) override;
    size_t OnData(const char* data, size_t size) override;

    const HttpHeaderMap& Headers() const { return m_headers; }

private:
    std::string& m_text;
    HttpHeaderMap m_headers;
};

// The reply texts a peer may send unless the caller allows more: 16 MiB.
inline constexpr int64_t kDefaultMaxTextReplyBytes = 16 * 1024 * 1024;

struct TextRequestOptions {
    // The request reaches the peer at most once (HttpRequest::SetSendOnce).
    bool sendOnce = false;
    // A larger reply body fails the request (HttpRequest::SetMaxReplyBytes).
    int64_t maxReplyBytes = kDefaultMaxTextReplyBytes;
    // The whole exchange's time limit (HttpRequest::SetTimeLimitSeconds); 0:
    // the request object's.
    int64_t timeLimitSeconds = 0;
    // The least a reply averages once it has run one stall of the
    // management nodes (HttpRequest::SetStallRule); 0: no stall rule, the
    // request object's low-speed limit alone.
    int64_t stallRuleFloorBytesPerSecond = 0;
    // The body of a reply of any status reaches replyText, not only that of
    // a success: a service may explain a failure status there.
    bool keepFailureBody = false;
};

// Text requests: the reply body reaches replyText only with a status from
// 200 to 299 (with any status when the options keep a failure's body); the
// response always comes back. Transfer failures pass
// through; a served status never throws here.
void PostText(IHttpRequest& requestObject, const std::string& url, const std::string& body,
              std::string& replyText, HttpResponse& response);
void PostTextWithHeaders(IHttpRequest& requestObject, const std::string& url,
                         const std::string& body, const HttpHeaderMap& headers,
                         std::string& replyText, HttpResponse& response,
                         const TextRequestOptions& options = TextRequestOptions());
void GetTextWithHeaders(IHttpRequest& requestObject, const std::string& url,
                        const HttpHeaderMap& headers, std::string& replyText,
                        HttpResponse& response);
