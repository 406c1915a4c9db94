#include "core/util/RandomSources.h"

#include <openssl/rand.h>

#include <boost/random/uniform_int_distribution.hpp>
#include <stdexcept>

const std::string kRandomAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

ThreadRandomEngine::ThreadRandomEngine() : m_engine(5489u) {
    // A clock-based seed could be guessed; the entropy source cannot.
    std::random_device device;
    m_seed = static_cast<uint32_t>(device());
    m_engine.seed(m_seed);
}

ThreadRandomEngine& GetThreadRandomEngine() {
    thread_local ThreadRandomEngine engine;
    return engine;
}

int64_t UniformRandomInt(int64_t minimum, int64_t maximum) {
    boost::random::uniform_int_distribution<int64_t> distribution(minimum, maximum);
    return distribution(GetThreadRandomEngine().Engine());
}

int64_t CryptoUniformRandomInt(int64_t minimum, int64_t maximum) {
    if (maximum <= minimum) return minimum;
    const uint64_t span = static_cast<uint64_t>(maximum) - static_cast<uint64_t>(minimum) + 1;
    // Draws above the largest multiple of the span are redrawn, so every
    // value is equally likely.
    const uint64_t limit = span == 0 ? 0 : UINT64_MAX - UINT64_MAX % span;
    for (;;) {
        uint64_t draw = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) != 1) {
            throw std::runtime_error("The cryptographic random generator failed");
        }
        if (span == 0) return static_cast<int64_t>(draw);
        if (draw < limit) return static_cast<int64_t>(static_cast<uint64_t>(minimum) + draw % span);
    }
}

std::string GenerateRandomAlphanumeric(size_t length) {
    std::string text;
    text.reserve(length);
    unsigned char pool[64];
    while (text.size() < length) {
        if (RAND_bytes(pool, sizeof(pool)) != 1) {
            throw std::runtime_error("The cryptographic random generator failed");
        }
        for (const unsigned char byte : pool) {
            // 248 = 4 * 62: rejecting the rest keeps every character equally likely.
            if (byte < 248 && text.size() < length) text.push_back(kRandomAlphabet[byte % 62]);
        }
    }
    return text;
}

HashNumberSource::HashNumberSource() : m_hasher(CreateHasher(kHasherHaval3x128)) {}

int32_t HashNumberSource::NextInRange(int32_t low, int32_t high) {
    m_state = HashData(*m_hasher, m_state);
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_state.data());
    const uint32_t v = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
                       (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
    // The span wraps like 32-bit integer arithmetic.
    const auto span = static_cast<int32_t>(static_cast<uint32_t>(high) - static_cast<uint32_t>(low));
    const double value = static_cast<double>(span) * (v / 4294967295.0) + low;
    return static_cast<int32_t>(value);
}
