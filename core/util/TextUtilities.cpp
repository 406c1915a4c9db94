#include "core/util/TextUtilities.h"

#include <cstring>
#include <locale>

#include "base/Exception.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, uint32_t codePoint) {
    if (codePoint >= 0x10000) {
        codePoint -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(codePoint));
    }
}

void AppendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::u16string Utf8ToWide(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
        }
        // One replacement character per maximal invalid subpart.
        size_t accepted = length == 0 ? 0 : 1;
        uint32_t codePoint = lead & (0x7F >> length);
        while (accepted != 0 && accepted < length && i + accepted < size) {
            const unsigned char next = bytes[i + accepted];
            const bool inRange = accepted == 1 ? (next >= low && next <= high) : IsContinuation(next);
            if (!inRange) break;
            codePoint = (codePoint << 6) | (next & 0x3F);
            ++accepted;
        }
        if (length != 0 && accepted == length) {
            AppendUtf16(out, codePoint);
            i += length;
        } else {
            out.push_back(kReplacement);
            i += accepted == 0 ? 1 : accepted;
        }
    }
    return out;
}

std::string WideToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            const uint32_t codePoint =
                0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, codePoint);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

bool HasNonAsciiCharacters(const std::u16string& text) {
    return WideToUtf8(text).size() > text.size();
}

std::string ToUpperCopy(const std::string& text) {
    std::string result(text);
    for (char& c : result) c = UpperAscii(c);
    return result;
}

std::string ToLowerCopy(const std::string& text) {
    std::string result(text);
    for (char& c : result) c = LowerAscii(c);
    return result;
}

std::string ToUpperByLocale(const std::string& text) {
    std::string result(text);
    const auto& facet = std::use_facet<std::ctype<char>>(std::locale());
    facet.toupper(result.data(), result.data() + result.size());
    return result;
}

std::string ToLowerByLocale(const std::string& text) {
    std::string result(text);
    MakeLowerByLocale(result);
    return result;
}

void MakeLowerByLocale(std::string& text) {
    const auto& facet = std::use_facet<std::ctype<char>>(std::locale());
    facet.tolower(text.data(), text.data() + text.size());
}

int32_t CompareStrings(const std::string& a, const std::string& b, int32_t mode) {
    if (mode == 0) {
        const int result = std::strcmp(a.c_str(), b.c_str());
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    if (mode == 1 || mode == 2) {
        const size_t common = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < common; ++i) {
            const auto ca = static_cast<unsigned char>(UpperAscii(a[i]));
            const auto cb = static_cast<unsigned char>(UpperAscii(b[i]));
            if (ca != cb) return ca < cb ? -1 : 1;
        }
        const int64_t difference = static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size());
        // Keep the sign when the difference does not fit 32 bits.
        if (difference > INT32_MAX) return INT32_MAX;
        if (difference < INT32_MIN) return INT32_MIN;
        return static_cast<int32_t>(difference);
    }
    throw SpecificException<105>("Invalid case sensitivity mode");
}

const std::string kTrueString = "true";
const std::string kFalseString = "false";

bool IsTrueString(const std::string& text) { return ToLowerCopy(text) == kTrueString; }

const std::string& BoolToString(bool flag) { return flag ? kTrueString : kFalseString; }

bool SplitKeyValue(const std::string& text, std::string& name, std::string& value) {
    const size_t position = text.find('=');
    if (position == std::string::npos) {
        name = text;
        return false;
    }
    name = text.substr(0, position);
    value = text.substr(position + 1);
    return true;
}

std::string TrimRight(const std::string& text, const std::string& set) {
    const size_t last = text.find_last_not_of(set);
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string Trim(const std::string& text, const std::string& set) {
    const std::string right = TrimRight(text, set);
    const size_t first = right.find_first_not_of(set);
    return first == std::string::npos ? std::string() : right.substr(first);
}

std::string EscapeString(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\b': result += "\\b"; break;
            case '\t': result += "\\t"; break;
            case '\n': result += "\\n"; break;
            case '\r': result += "\\r"; break;
            case '"': result += "\\\""; break;
            case '\'': result += "\\'"; break;
            case '\\': result += "\\\\"; break;
            default:
                if (byte < 32 || byte >= 127) {
                    result += "\\x";
                    result.push_back(kDigits[byte >> 4]);
                    result.push_back(kDigits[byte & 0x0F]);
                } else {
                    result.push_back(c);
                }
        }
    }
    return result;
}

std::string AbbreviateMiddle(const std::string& text, size_t limit) {
    if (text.size() <= limit || limit <= 4) return text;
    const size_t keep = limit / 2 - 2;
    return text.substr(0, keep) + ".." + text.substr(text.size() - keep);
}

namespace {

void ReplaceAll(std::string& text, char from, const std::string& to) {
    size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, 1, to);
        position += to.size();
    }
}

}  // namespace

std::string ReplaceLineBreaks(const std::string& text, const std::string& replacement) {
    std::string result(text);
    ReplaceAll(result, '\n', replacement);
    ReplaceAll(result, '\r', replacement);
    return result;
}
