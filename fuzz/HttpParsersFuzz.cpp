// Feeds arbitrary bytes to the parsers of what HTTP peers send: the proxy's
// CONNECT reply, status and header lines, "content-range", the trace
// masking and the readers of management-node JSON replies. None may crash, read outside its input or accept a reply that
// breaks its own rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "net/addressing/ProxyReplyParser.h"
#include "net/http/HttpResponse.h"
#include "net/http/HttpTraceMasking.h"
#include "net/http/IHttpClient.h"
#include "net/http/ResponseHeaderParser.h"
#include "net/management/NodeReplyJson.h"

namespace {

class DiscardingSink : public IHttpResponseSink {
public:
    void OnStatus(int32_t, const std::string&) override {}
    void OnHeader(const std::string&, const std::string&) override {}
    size_t OnData(const char*, size_t size) override { return size; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    ProxyReplyParser parser;
    for (char c : text) parser.Consume(c);
    if (parser.IsSuccess() && (!parser.IsComplete() || parser.StatusCode()[0] != '2')) std::abort();
    if (parser.IsComplete() && !parser.IsValid()) std::abort();

    HttpResponse response;
    DiscardingSink sink;
    ResponseHeaderParser lines(response, sink);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (lines.OnHeaderLine(text.data() + start, end - start) != end - start) std::abort();
        start = end;
    }
    if (response.m_statusCode < 0 || response.m_statusCode > 999) std::abort();

    int64_t first = 0;
    int64_t last = 0;
    if (ParseContentRange(text, first, last) && (first < 0 || last < 0)) std::abort();

    static const bool addedName = (AddSecretTraceParameterName("QW"), true);
    (void)addedName;
    const auto masked = MaskTraceText(text);
    if (masked && masked->find_first_of("\r\n") != std::string::npos) std::abort();

    // A node reply is refused with the program's own exception, never
    // anything else.
    try {
        const Json::Value document = ParseNodeReplyObject(text, "fuzz");
        for (const char* member : {"Host", "AddressList", "CloudUtcTime", "EncryptionKey", "Status"}) {
            ReadNodeReplyText(document, member);
        }
        WriteCompactJson(document["AccountInfo"]);
    } catch (const Exception&) {
    }
    return 0;
}
