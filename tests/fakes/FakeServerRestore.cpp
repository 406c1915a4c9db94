/*
 * Answers the storage node's restore service on a connection. A GET is the probe: its status and
 * body, or a silence, come from the restore service's probe setting. A read body (or none, with
 * SOAP_NO_DATA) goes to the restore service for a JSON reply. Each reply is one whole HTTP
 * response with "Connection: close", and every path returns false, so the connection always ends.
 */
#include <chrono>
#include <string>
#include <thread>

#include <stdsoap2.h>
#include "tests/fakes/FakeServer.h"

bool FakeServer::ServeRestore(struct soap* connection, int port, int received) {
    std::string status;
    std::string contentType;
    std::string body;
    if (received == SOAP_GET_METHOD) {
        const FakeRestoreService::Probe probe = m_restore.ProbeAnswer();
        // A silent probe waits in 10 ms steps so that Stop is seen within about 10 ms, then ends
        // the connection with no reply at all.
        if (probe.silentMilliseconds > 0) {
            for (int waited = 0; waited < probe.silentMilliseconds && !m_stopping; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return false;
        }
        status = std::to_string(probe.status);
        contentType = "text/plain";
        body = probe.body;
    } else if (received == SOAP_OK || received == SOAP_FORM || received == SOAP_NO_DATA) {
        size_t length = 0;
        // With SOAP_NO_DATA no body is read, and the restore service gets an empty string.
        const char* data = received == SOAP_NO_DATA ? nullptr : soap_http_get_body(connection, &length);
        const FakeJsonReply reply =
            m_restore.Answer(port, data != nullptr ? std::string(data, length) : std::string());
        if (reply.drop) return false;
        status = std::to_string(reply.status);
        contentType = "application/json";
        body = reply.body;
    } else {
        return false;
    }
    // Any status but "200" gets the reason phrase " Fake Status", e.g. "HTTP/1.1 503 Fake Status".
    const std::string bytes = "HTTP/1.1 " + status + (status == "200" ? " OK" : " Fake Status") +
                              "\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // Through the runtime's own send, which speaks TLS on TLS ports.
    connection->fsend(connection, bytes.data(), bytes.size());
    return false;
}
