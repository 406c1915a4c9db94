/*
 * Wraps a response sink and counts body bytes as they pass. It refuses the rest of the reply once
 * the count passes maxBytes, or, once past floorBytes, when InflationLimit judges it too large
 * against the wire count. A refusal is kept, and every later chunk is refused too.
 */
#include "net/http/BoundedResponseSink.h"

#include "core/util/InflationLimit.h"

BoundedResponseSink::BoundedResponseSink(IHttpResponseSink& sink, int64_t maxBytes, int64_t maxRatio,
                                         int64_t floorBytes, WireByteCounter wireBytes, void* wireSource)
    : m_sink(sink),
      m_maxBytes(maxBytes),
      m_maxRatio(maxRatio),
      m_floorBytes(floorBytes),
      m_wireBytes(wireBytes),
      m_wireSource(wireSource) {}

void BoundedResponseSink::OnStatus(int32_t statusCode, const std::string& reasonPhrase) {
    m_sink.OnStatus(statusCode, reasonPhrase);
}

void BoundedResponseSink::OnHeader(const std::string& name, const std::string& value) {
    m_sink.OnHeader(name, value);
}

size_t BoundedResponseSink::OnData(const char* data, size_t size) {
    if (!m_refusal.empty()) return 0;
    m_received += static_cast<int64_t>(size);
    // Counted before the check: with maxBytes 1000, chunks of 900 and 200 make 1100, so the second
    // chunk is refused.
    if (m_maxBytes >= 0 && m_received > m_maxBytes) {
        m_refusal = "The reply is larger than the " + std::to_string(m_maxBytes) + " bytes allowed for it";
        // Answering fewer bytes than given makes the transfer stop with a write error.
        return 0;
    }
    const InflationLimit limit{m_maxRatio, m_floorBytes};
    if (m_maxRatio > 0 && m_received > m_floorBytes && m_wireBytes != nullptr) {
        const int64_t wire = m_wireBytes(m_wireSource);
        if (limit.Exceeded(m_received, wire)) {
            m_refusal = "The reply inflates to " + std::to_string(m_received) + " bytes from " +
                        std::to_string(wire) + " on the wire, more than " + std::to_string(m_maxRatio) +
                        " times";
            return 0;
        }
    }
    return m_sink.OnData(data, size);
}
