#include "tests/fakes/FakeRunOn.h"

#include <algorithm>
#include <cstdint>

void FakeRunOnReply(struct soap* context, int64_t bytes, const std::string& parts,
                    const std::atomic<bool>& stopping) {
    const size_t unitAt = parts.find('|');
    const size_t endAt = parts.find('|', unitAt + 1);
    const std::string start = parts.substr(0, unitAt);
    const std::string unit = parts.substr(unitAt + 1, endAt - unitAt - 1);
    const std::string end = parts.substr(endAt + 1);
    if (unit.empty()) return;
    // Whole units, in pieces of about 64 KiB.
    const int64_t units = (bytes + static_cast<int64_t>(unit.size()) - 1) / static_cast<int64_t>(unit.size());
    const int64_t perPiece = std::max<int64_t>(1, 65536 / static_cast<int64_t>(unit.size()));
    std::string piece;
    for (int64_t index = 0; index < perPiece; ++index) piece += unit;
    const int64_t length =
        static_cast<int64_t>(start.size() + end.size()) + units * static_cast<int64_t>(unit.size());
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                             std::to_string(length) + "\r\nConnection: close\r\n\r\n" + start;
    if (context->fsend(context, head.data(), head.size()) != SOAP_OK) return;
    for (int64_t sent = 0; sent < units && !stopping;) {
        const int64_t count = std::min(perPiece, units - sent);
        if (context->fsend(context, piece.data(), static_cast<size_t>(count) * unit.size()) != SOAP_OK) {
            return;
        }
        sent += count;
    }
    if (!stopping) context->fsend(context, end.data(), end.size());
}
