#pragma once

#include <cstdint>
#include <string>

#include "net/http/IHttpClient.h"

// Passes a reply on to the caller's sink while it stays within bounds: at
// most maxBytes body bytes (-1: no limit), and a body the library decodes
// may grow to at most maxRatio times the bytes that came over the wire once
// it is past floorBytes. A reply out of bounds stops the transfer; Refusal()
// then says why.
class BoundedResponseSink : public IHttpResponseSink {
public:
    // wireBytes reads how many body bytes have come over the wire so far.
    using WireByteCounter = int64_t (*)(void* source);

    BoundedResponseSink(IHttpResponseSink& sink, int64_t maxBytes, int64_t maxRatio, int64_t floorBytes,
                        WireByteCounter wireBytes, void* wireSource);

    void OnStatus(int32_t statusCode, const std::string& reasonPhrase) override;
    void OnHeader(const std::string& name, const std::string& value) override;
    size_t OnData(const char* data, size_t size) override;

    // Empty while the reply is within bounds.
    const std::string& Refusal() const { return m_refusal; }

private:
    IHttpResponseSink& m_sink;
    int64_t m_maxBytes;
    int64_t m_maxRatio;
    int64_t m_floorBytes;
    WireByteCounter m_wireBytes;
    void* m_wireSource;
    int64_t m_received = 0;
    std::string m_refusal;
};
