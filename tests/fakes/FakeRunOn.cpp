/*
 * Builds a test reply that announces a body of a set size and streams it through the runtime's own
 * send function: a head framed by Content-Length or chunked encoding, then the start, the unit
 * repeated in pieces of up to 64 KiB, then the end. The stopping flag is checked between pieces,
 * and any failed send ends the reply at once.
 */
#include "tests/fakes/FakeRunOn.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// Sends one piece of the body, as a chunk of its own when chunked.
bool SendRunOnPiece(struct soap* context, const char* data, size_t length, bool chunked) {
    // An empty piece is skipped, since in chunked mode a chunk of size zero would end the body.
    if (length == 0) return true;
    if (!chunked) return context->fsend(context, data, length) == SOAP_OK;
    char size[32];
    // The chunk size goes out in hex: 65536 bytes give "10000\r\n".
    const int sizeLength = std::snprintf(size, sizeof size, "%zx\r\n", length);
    return context->fsend(context, size, static_cast<size_t>(sizeLength)) == SOAP_OK &&
           context->fsend(context, data, length) == SOAP_OK && context->fsend(context, "\r\n", 2) == SOAP_OK;
}

}  // namespace

void FakeRunOnReply(struct soap* context, int64_t bytes, const std::string& parts, bool chunked,
                    const std::atomic<bool>& stopping) {
    const size_t unitAt = parts.find('|');
    const size_t endAt = parts.find('|', unitAt + 1);
    const std::string start = parts.substr(0, unitAt);
    const std::string unit = parts.substr(unitAt + 1, endAt - unitAt - 1);
    const std::string end = parts.substr(endAt + 1);
    if (unit.empty()) return;
    // Whole units, in pieces of about 64 KiB.
    const int64_t units = (bytes + static_cast<int64_t>(unit.size()) - 1) / static_cast<int64_t>(unit.size());
    // At least one unit per piece, even when a single unit is longer than 64 KiB.
    const int64_t perPiece = std::max<int64_t>(1, 65536 / static_cast<int64_t>(unit.size()));
    std::string piece;
    for (int64_t index = 0; index < perPiece; ++index) piece += unit;
    const int64_t length =
        static_cast<int64_t>(start.size() + end.size()) + units * static_cast<int64_t>(unit.size());
    const std::string framing =
        chunked ? std::string("Transfer-Encoding: chunked") : "Content-Length: " + std::to_string(length);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n" + framing +
                             "\r\nConnection: close\r\n\r\n";
    if (context->fsend(context, head.data(), head.size()) != SOAP_OK ||
        !SendRunOnPiece(context, start.data(), start.size(), chunked)) {
        return;
    }
    for (int64_t sent = 0; sent < units && !stopping;) {
        const int64_t count = std::min(perPiece, units - sent);
        if (!SendRunOnPiece(context, piece.data(), static_cast<size_t>(count) * unit.size(), chunked)) return;
        sent += count;
    }
    // The end, and the closing zero chunk, go out only after every unit was sent.
    if (stopping || !SendRunOnPiece(context, end.data(), end.size(), chunked)) return;
    if (chunked) context->fsend(context, "0\r\n\r\n", 5);
}
