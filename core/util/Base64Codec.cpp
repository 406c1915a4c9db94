#include "core/util/Base64Codec.h"

#include <boost/format.hpp>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"

namespace {

constexpr uint8_t kNotInAlphabet = 255;

}  // namespace

Base64Codec::Base64Codec() {
    const char* kAlphabetTemplate =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%1%%2%";
    const char* kClassTemplate = "[A-Za-z0-9\\%1%\\%2%]";
    const char* kValidationTemplate = "^(?:%1%{4})*(?:%1%{2}==|%1%{3}=)?$";
    m_alphabet = (boost::format(kAlphabetTemplate) % '+' % '/').str();
    const std::string characterClass = (boost::format(kClassTemplate) % '+' % '/').str();
    m_validationPattern = (boost::format(kValidationTemplate) % characterClass).str();
    QUINDLE_ASSERT(m_alphabet.size() == 64);

    m_reverse.fill(kNotInAlphabet);
    for (size_t i = 0; i < m_alphabet.size(); ++i) {
        m_reverse[static_cast<unsigned char>(m_alphabet[i])] = static_cast<uint8_t>(i);
    }
}

bool Base64Codec::IsValid(const std::string& text) const {
    if (text.size() % 4 != 0) return false;
    const size_t size = text.size();
    // Up to two '=' at the very end, and a group needs at least two alphabet
    // characters before its fill.
    size_t fill = 0;
    if (size >= 4 && text[size - 1] == '=') fill = text[size - 2] == '=' ? 2 : 1;
    for (size_t i = 0; i < size - fill; ++i) {
        if (m_reverse[static_cast<unsigned char>(text[i])] == kNotInAlphabet) return false;
    }
    return true;
}

std::string Base64Codec::Encode(const std::string& bytes) const {
    const size_t size = bytes.size();
    std::string text((size + 2) / 3 * 4, '=');
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t out = 0;
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        text[out++] = m_alphabet[(group >> 18) & 0x3F];
        text[out++] = m_alphabet[(group >> 12) & 0x3F];
        text[out++] = m_alphabet[(group >> 6) & 0x3F];
        text[out++] = m_alphabet[group & 0x3F];
    }
    if (size - i == 1) {
        const uint32_t group = data[i] << 16;
        text[out++] = m_alphabet[(group >> 18) & 0x3F];
        text[out++] = m_alphabet[(group >> 12) & 0x3F];
    } else if (size - i == 2) {
        const uint32_t group = (data[i] << 16) | (data[i + 1] << 8);
        text[out++] = m_alphabet[(group >> 18) & 0x3F];
        text[out++] = m_alphabet[(group >> 12) & 0x3F];
        text[out++] = m_alphabet[(group >> 6) & 0x3F];
    }
    return text;
}

bool Base64Codec::TryDecode(const std::string& text, std::string& bytes) const {
    if (!IsValid(text)) return false;
    std::string result;
    if (!text.empty() && text.size() % 4 == 0) {
        result.reserve(text.size() / 4 * 3);
        for (size_t i = 0; i < text.size(); i += 4) {
            const uint8_t a = m_reverse[static_cast<unsigned char>(text[i])];
            const uint8_t b = m_reverse[static_cast<unsigned char>(text[i + 1])];
            const uint8_t c = m_reverse[static_cast<unsigned char>(text[i + 2])];
            const uint8_t d = m_reverse[static_cast<unsigned char>(text[i + 3])];
            if (a == kNotInAlphabet || b == kNotInAlphabet) break;
            result.push_back(static_cast<char>(((a << 2) | (b >> 4)) & 0xFF));
            if (c == kNotInAlphabet) continue;
            result.push_back(static_cast<char>(((b << 4) | (c >> 2)) & 0xFF));
            if (d != kNotInAlphabet) result.push_back(static_cast<char>(((c << 6) | d) & 0xFF));
        }
    }
    bytes = std::move(result);
    return true;
}

std::string Base64Codec::Decode(const std::string& text) const {
    std::string bytes;
    if (!TryDecode(text, bytes)) {
        throw SpecificException<105>("Cannot decode \"" + text + "\" as Base64");
    }
    return bytes;
}

const BaseNCodec& GetBase64Codec() {
    static const Base64Codec codec;
    return codec;
}

std::string DecodeBase64IfValid(const std::string& text) {
    std::string bytes;
    return GetBase64Codec().TryDecode(text, bytes) ? bytes : text;
}
