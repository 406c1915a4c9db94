#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// `body` as an HTTP body in chunks of `pieceBytes` (the last one shorter),
// with the empty chunk that ends it: what follows a head that names
// "Transfer-Encoding: chunked".
inline std::string ChunkedBody(const std::string& body, size_t pieceBytes) {
    std::string framed;
    for (size_t at = 0; at < body.size(); at += pieceBytes) {
        const std::string piece = body.substr(at, pieceBytes);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        framed += size + piece + "\r\n";
    }
    return framed + "0\r\n\r\n";
}
