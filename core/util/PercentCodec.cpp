#include "core/util/PercentCodec.h"

#include <cstring>
#include <vector>


namespace {

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

char* WriteEscape(char* out, unsigned char byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    *out++ = '%';
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0x0F];
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

char* PercentEncode(const char* source, const char* sourceEnd, char* output, bool spaceAsPlus,
                    bool normaliseLineBreaks, const char* extraSafe) {
    if (output == nullptr || output == source) return nullptr;
    char* out = output;
    if (source != nullptr) {
        bool afterCarriageReturn = false;
        for (const char* p = source; (sourceEnd == nullptr || p < sourceEnd) && *p != '\0'; ++p) {
            const char c = *p;
            const bool wasAfterCarriageReturn = afterCarriageReturn;
            afterCarriageReturn = false;
            if (IsUnreserved(c) || (extraSafe != nullptr && std::strchr(extraSafe, c) != nullptr)) {
                *out++ = c;
            } else if (c == ' ') {
                if (spaceAsPlus) {
                    *out++ = '+';
                } else {
                    out = WriteEscape(out, 0x20);
                }
            } else if (c == '\n' && normaliseLineBreaks) {
                if (!wasAfterCarriageReturn) {
                    out = WriteEscape(WriteEscape(out, '\r'), '\n');
                }
            } else if (c == '\r' && normaliseLineBreaks) {
                out = WriteEscape(WriteEscape(out, '\r'), '\n');
                afterCarriageReturn = true;
            } else {
                out = WriteEscape(out, static_cast<unsigned char>(c));
            }
        }
    }
    *out = '\0';
    return out;
}

std::string PercentEncodeText(const std::string& source, bool spaceAsPlus,
                              bool normaliseLineBreaks, const char* extraSafe) {
    std::vector<char> buffer(source.size() * 6 + 1);
    char* end = PercentEncode(source.data(), source.data() + source.size(), buffer.data(),
                                    spaceAsPlus, normaliseLineBreaks, extraSafe);
    return std::string(buffer.data(), static_cast<size_t>(end - buffer.data()));
}

char* PercentDecodeInPlace(char* text, bool plusAsSpace) {
    char* read = text;
    char* write = text;
    while (*read != '\0') {
        if (*read == '%') {
            const int high = HexValue(read[1]);
            if (high >= 0) {
                const int low = HexValue(read[2]);
                if (low >= 0) {
                    *write++ = static_cast<char>(high * 16 + low);
                    read += 3;
                } else {
                    *write++ = *read++;
                    *write++ = *read++;
                }
            } else {
                *write++ = *read++;
            }
        } else if (*read == '+' && plusAsSpace) {
            *write++ = ' ';
            ++read;
        } else {
            *write++ = *read++;
        }
    }
    if (write != read) *write = '\0';
    return write;
}

std::string PercentDecode(const std::string& text) {
    std::string copy(text);
    copy.push_back('\0');
    char* end = PercentDecodeInPlace(copy.data(), true);
    return std::string(copy.data(), end);
}
