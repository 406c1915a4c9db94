/*
 * Implements the in-memory body source, the text-collecting sink and the text request helpers.
 * Each helper builds an HttpRequest and hands it to RunTextRequest. RunTextRequest feeds the body
 * from memory, gathers the reply into a local text, always moves the response out, and moves the
 * text into replyText for a success or when the failure body is kept. An exception from Perform
 * passes through before either output is touched.
 */
#include "net/http/TextRequests.h"

#include <algorithm>
#include <cstring>

#include "core/util/HttpBasics.h"

namespace {

void RunTextRequest(IHttpRequest& requestObject, HttpRequest& request, const std::string& body,
                    std::string& replyText, HttpResponse& response, bool keepFailureBody = false) {
    MemoryBodySource source(body);
    // Collecting into a local leaves replyText unchanged for a status that is not kept: a 404
    // reply without keepFailureBody keeps the caller's old text.
    std::string collected;
    TextResponseSink sink(collected);
    HttpResponse served;
    requestObject.Perform(served, request, source, sink, false);
    response = std::move(served);
    if (keepFailureBody || IsHttpSuccess(response.m_statusCode)) replyText = std::move(collected);
}

}  // namespace

size_t MemoryBodySource::Read(char* buffer, size_t capacity) {
    // With 10 bytes left and a capacity of 4096, 10 are copied; the next call returns 0, which
    // ends the body.
    const size_t count = std::min(capacity, static_cast<size_t>(m_end - m_position));
    if (count != 0) std::memcpy(buffer, m_position, count);
    m_position += count;
    return count;
}

void TextResponseSink::OnHeader(const std::string& name, const std::string& value) {
    m_headers.emplace(name, value);
}

size_t TextResponseSink::OnData(const char* data, size_t size) {
    m_text.append(data, size);
    // Taking every byte always lets the transfer go on; this sink sets no size limit of its own.
    return size;
}

void PostText(IHttpRequest& requestObject, const std::string& url, const std::string& body,
              std::string& replyText, HttpResponse& response) {
    // Default options: not send-once, the 16 MiB reply cap, the request object's time limit, no
    // stall rule, and a failure's body dropped.
    PostTextWithHeaders(requestObject, url, body, HttpHeaderMap(), replyText, response);
}

void PostTextWithHeaders(IHttpRequest& requestObject, const std::string& url,
                         const std::string& body, const HttpHeaderMap& headers,
                         std::string& replyText, HttpResponse& response,
                         const TextRequestOptions& options) {
    HttpRequest request(HttpPost, url, headers);
    request.SetContentLength(static_cast<int64_t>(body.size()));
    request.SetSendOnce(options.sendOnce);
    request.SetMaxReplyBytes(options.maxReplyBytes);
    request.SetTimeLimitSeconds(options.timeLimitSeconds);
    // A floor of 0 or less leaves the stall rule unset.
    if (options.stallRuleFloorBytesPerSecond > 0) request.SetStallRule(true, options.stallRuleFloorBytesPerSecond);
    RunTextRequest(requestObject, request, body, replyText, response, options.keepFailureBody);
}

void GetTextWithHeaders(IHttpRequest& requestObject, const std::string& url,
                        const HttpHeaderMap& headers, std::string& replyText,
                        HttpResponse& response) {
    HttpRequest request(HttpGet, url, headers);
    // A GET gets the default reply cap and none of the other options.
    request.SetMaxReplyBytes(kDefaultMaxTextReplyBytes);
    // An empty text gives a source whose first read returns 0.
    RunTextRequest(requestObject, request, std::string(), replyText, response);
}
