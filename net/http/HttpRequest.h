#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/config/ManagementStallLimit.h"
#include "core/util/HttpBasics.h"
#include "net/http/HttpHeaderMap.h"

// One request as the caller describes it; the request object only reads it.
class HttpRequest {
public:
    HttpRequest(HttpMethod method, std::string url);
    HttpRequest(HttpMethod method, std::string url, const HttpHeaderMap& headers);

    // Inserts the header, or replaces the value of one with the same name in any case.
    void SetHeader(const std::string& name, const std::string& value);
    // "Content-Length" and the length the body source must deliver.
    void SetContentLength(int64_t length);
    // GET and HEAD ask with "Range"; other methods describe their body with "Content-Range".
    void SetRange(int64_t first, int64_t last);
    // An open range; for an upload the content length must be set before.
    void SetRangeFrom(int64_t first);
    void SetContentType(const std::string& type);
    // 1 sends the body in chunks ("transfer-encoding: chunked").
    void SetTransferEncoding(int32_t mode);
    // A request that changes something at the peer reaches it at most
    // once: it goes out on a new connection, which the library never sends
    // it again on by itself when that connection breaks before the reply.
    void SetSendOnce(bool sendOnce) { m_sendOnce = sendOnce; }
    // A reply body larger than this fails the transfer; -1: no limit.
    void SetMaxReplyBytes(int64_t bytes) { m_maxReplyBytes = bytes; }
    // The whole exchange ends (a timeout, 201) after this many seconds,
    // whatever the request object's own limit; 0: the request object's.
    // For replies of bounded size (listings, RPC answers), which a peer
    // trickling just above the low-speed limit would otherwise hold for
    // hours; file bodies keep the low-speed limit alone.
    void SetTimeLimitSeconds(int64_t seconds) { m_timeLimitSeconds = seconds; }
    // For a reply of bounded size (a listing) that has no time limit of its
    // own: the stall rule of the management nodes
    // (core/config/ManagementStallLimit.h) replaces the connection's
    // low-speed limit, so that nothing or too little for one stall ends it,
    // and once it has run one stall it goes on only while it keeps the pace
    // of ManagementReplyMayContinue with the given floor. A trickle ends
    // after about one stall; an honest large reply that keeps flowing
    // finishes, within its size cap.
    void SetStallRule(bool on, int64_t floorBytesPerSecond = kLongReplyFloorBytesPerSecond) {
        m_stallRuleFloor = on ? floorBytesPerSecond : 0;
    }

    HttpMethod GetMethod() const { return m_method; }
    const std::string& GetUrl() const { return m_url; }
    int64_t GetContentLength() const { return m_contentLength; }
    // (-1, -1) without a range; an open range ends at 0.
    std::pair<int64_t, int64_t> GetRange() const { return {m_rangeBegin, m_rangeEnd}; }
    std::string GetHostAndPort() const;
    HttpHeaderMap GetHeaders() const { return m_headers; }
    bool HasRangeHeader() const;
    const std::string& GetHost() const { return m_host; }
    const std::string& GetPort() const { return m_port; }
    const std::string& GetContentType() const { return m_contentType; }
    int32_t GetTransferEncoding() const { return m_transferEncoding; }
    bool IsSendOnce() const { return m_sendOnce; }
    int64_t GetMaxReplyBytes() const { return m_maxReplyBytes; }
    int64_t GetTimeLimitSeconds() const { return m_timeLimitSeconds; }
    bool HasStallRule() const { return m_stallRuleFloor > 0; }
    // The least a reply held to the stall rule averages once it has run one
    // stall, in bytes a second; 0 without the rule.
    int64_t StallRuleFloor() const { return m_stallRuleFloor; }

private:
    bool IsQuery() const { return m_method == HttpGet || m_method == HttpHead; }

    std::string m_url;
    HttpMethod m_method;
    std::string m_host;
    std::string m_port;
    int32_t m_transferEncoding = 0;
    int64_t m_contentLength = 0;
    std::string m_contentType;
    int64_t m_rangeBegin = -1;
    int64_t m_rangeEnd = -1;
    HttpHeaderMap m_headers;
    bool m_sendOnce = false;
    int64_t m_maxReplyBytes = -1;
    int64_t m_timeLimitSeconds = 0;
    int64_t m_stallRuleFloor = 0;
};
