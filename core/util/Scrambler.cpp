#include "core/util/Scrambler.h"

#include "base/Exception.h"
#include "core/config/KeyMaterial.h"
#include "core/logging/AssertionHook.h"
#include "core/util/CharacterShaping.h"
#include "core/util/HexUtil.h"
#include "core/util/RandomSources.h"

namespace {

constexpr size_t kMarkerLength = 7;
constexpr size_t kKeyTextLength = 96;
constexpr size_t kSigningSaltLength = 144;
constexpr size_t kSignatureLength = 20;

// The built-in values, fixed once: scrambled settings in the field depend on
// them. They exist only here and in "secure_config.ini" when configured.
std::string BuiltInKeyText() {
    const double numbers[12] = {-4.3253357180130106e+20, 7.570179183022051e-19, 1.846480187891233e-19,
                                7.44554160228598e+51,    718657525177.1577,     -31148.08358135206,
                                -3.66109150906666e+51,   -770246341076.7921,    992059857498.5012,
                                48879.82859379917,       -2.976805282773822e+51, -9.279496480233526e+51};
    return MakeKeyMaterial(numbers, sizeof(numbers));
}

std::string BuiltInSigningSalt() {
    const double numbers[18] = {-864031774832.7306,     1.0656524931410083e+51, 5.968128997450316e-19,
                                -858925635509.3351,     -542649282213.2054,     4.402133105827429e-19,
                                -581927470298.8915,     3.1588365089844116e+51, -963690000995.5626,
                                -2.18643829715443e+20,  5.258444747278677e+20,  11713.31344865659,
                                -991360933639.0143,     -9.81641578030711e-19,  -867996225987.2754,
                                -201670633498.77307,    -14969.995910218298,    -7.271667340672082e-19};
    return MakeKeyMaterial(numbers, sizeof(numbers));
}

}  // namespace

std::string GetScramblerMarker() {
    const std::string marker = GetKeyMaterial(kScramblerMarkerName, kMarkerLength, "#QnDl9~");
    for (const char c : marker) {
        if (c < 0x20 || c > 0x7E) {
            ThrowException101(MessageStream() << "Invalid key material '" << kScramblerMarkerName
                                              << "': the marker must be printable ASCII");
        }
    }
    return marker;
}

Scrambler::Scrambler()
    : m_signingSalt(GetKeyMaterial(kScramblerSigningSaltName, kSigningSaltLength, BuiltInSigningSalt())) {}

Scrambler::~Scrambler() = default;

const BlockCipher& Scrambler::Cipher() {
    if (!m_cipher) {
        CipherFactory& factory = GetAes128CipherFactory();
        const std::string keyText = GetKeyMaterial(kScramblerKeyTextName, kKeyTextLength, BuiltInKeyText());
        m_cipher = factory.CreateCipher(factory.DeriveKey(keyText));
    }
    return *m_cipher;
}

std::string Scrambler::Scramble(const std::string& text) {
    std::string data = text + GetScramblerMarker();
    const BlockCipher& cipher = Cipher();
    const size_t blockSize = cipher.GetEncryptionBlockSize();
    data.resize((data.size() + blockSize - 1) / blockSize * blockSize, '\0');
    std::string output(data.size(), '\0');
    EncryptBytes(cipher, data.data(), output.data(), data.size());
    return HexUtil::BinaryToHex(output);
}

std::string Scrambler::Unscramble(const std::string& value, bool* wasScrambled) {
    if (wasScrambled != nullptr) *wasScrambled = false;
    // Only even-length hexadecimal can be a scrambled value; anything else is
    // a plain value by construction.
    if (value.empty() || value.size() % 2 != 0 || !HexUtil::IsHexString(value)) return value;
    const std::string bytes = HexUtil::HexToBinary(value);
    const BlockCipher& cipher = Cipher();
    if (bytes.size() % cipher.GetDecryptionBlockSize() != 0) return value;
    std::string plain(bytes.size(), '\0');
    DecryptBytes(cipher, bytes.data(), plain.data(), bytes.size());
    const size_t position = plain.find(GetScramblerMarker());
    if (position == std::string::npos) return value;
    if (wasScrambled != nullptr) *wasScrambled = true;
    return plain.substr(0, position);
}

std::string Scrambler::Sign(const std::string& text, const std::string& recipe) {
    if (!m_signingHasher) m_signingHasher = CreateHasher(kHasherHaval5x256);
    const std::string s = HexEncode(HashData(*m_signingHasher, text + m_signingSalt));
    QUINDLE_ASSERT(s.size() % 2 == 0);
    // The hex groups of the digest's bytes, last byte first.
    std::string reversed;
    reversed.reserve(s.size());
    for (size_t i = s.size() / 2; i > 0; --i) reversed.append(s, 2 * (i - 1), 2);
    std::string signature = reversed.substr(0, kSignatureLength);
    if (!recipe.empty()) {
        ShapingRecipe shaping(recipe, std::make_unique<HashNumberSource>());
        signature = shaping.Apply(signature);
    }
    return signature;
}

std::string UnscrambleValue(const std::string& value, bool* wasScrambled) {
    Scrambler scrambler;
    return scrambler.Unscramble(value, wasScrambled);
}
