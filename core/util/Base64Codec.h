#pragma once

#include <array>
#include <cstdint>
#include <string>

// Encodes byte strings as texts over an alphabet of N characters and back.
// Immutable after construction, so one object serves every thread.
class BaseNCodec {
public:
    virtual ~BaseNCodec() = default;
    // The whole text has the codec's form (for Base64: groups of four, with
    // "==" or "=" only in a final group).
    virtual bool IsValid(const std::string& text) const = 0;
    virtual std::string Encode(const std::string& bytes) const = 0;
    // Throws 105 "Cannot decode "<text>" as Base<N>" for invalid text.
    virtual std::string Decode(const std::string& text) const = 0;
    // False, leaving bytes untouched, for invalid text.
    virtual bool TryDecode(const std::string& text, std::string& bytes) const = 0;
};

// RFC 4648 Base64 with the standard alphabet and '=' fill.
class Base64Codec : public BaseNCodec {
public:
    Base64Codec();
    bool IsValid(const std::string& text) const override;
    std::string Encode(const std::string& bytes) const override;
    std::string Decode(const std::string& text) const override;
    bool TryDecode(const std::string& text, std::string& bytes) const override;

    const std::string& Alphabet() const { return m_alphabet; }
    // The regular expression IsValid stands for (kept for reference and tests;
    // the check itself is a linear scan, safe on large inputs).
    const std::string& ValidationPattern() const { return m_validationPattern; }

private:
    std::string m_alphabet;
    std::string m_validationPattern;
    std::array<uint8_t, 256> m_reverse{};
};

const BaseNCodec& GetBase64Codec();
// The decoded bytes when the text is valid Base64, otherwise the text itself.
std::string DecodeBase64IfValid(const std::string& text);
