#include "base/PrintableText.h"

#include <cstdint>

namespace {

bool IsC0OrDelete(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// The length of the valid UTF-8 sequence at `i` and its code point; 0 when
// the bytes there are no valid sequence (overlong forms, surrogates and
// values above U+10FFFF included).
size_t Utf8SequenceAt(std::string_view text, size_t i, uint32_t& codePoint) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        codePoint = lead & 0x1fu;
        minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        codePoint = lead & 0x0fu;
        minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        codePoint = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0u) != 0x80u) return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3fu);
    }
    if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return 0;
    return length;
}

bool IsShownAsIs(uint32_t codePoint) {
    if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f)) return false;
    // Embeddings and overrides (U+202A..U+202E) and isolates (U+2066..U+2069).
    if ((codePoint >= 0x202a && codePoint <= 0x202e) || (codePoint >= 0x2066 && codePoint <= 0x2069)) return false;
    return true;
}

}  // namespace

bool IsPrintableText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = Utf8SequenceAt(text, i, codePoint);
        if (length == 0 || !IsShownAsIs(codePoint)) return false;
        i += length;
    }
    return true;
}

std::string PrintableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = Utf8SequenceAt(text, i, codePoint);
        if (length == 0) {
            shown += '?';
            ++i;
            continue;
        }
        if (IsShownAsIs(codePoint)) {
            shown.append(text.substr(i, length));
        } else {
            shown += '?';
        }
        i += length;
    }
    return shown;
}

std::string WithoutControlBytes(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n') {
            c = ' ';
        } else if (c != '\t' && IsC0OrDelete(byte)) {
            c = '?';
        }
    }
    return shown;
}
