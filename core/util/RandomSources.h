#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "core/util/Hashers.h"

// Each thread's own Mersenne Twister (MT19937), seeded once from the
// operating system's entropy source on the thread's first use.
class ThreadRandomEngine {
public:
    ThreadRandomEngine();
    std::mt19937& Engine() { return m_engine; }
    uint32_t Seed() const { return m_seed; }

private:
    std::mt19937 m_engine;
    uint32_t m_seed;
};

ThreadRandomEngine& GetThreadRandomEngine();

// Uniform over [minimum, maximum], both ends included, drawn from the
// calling thread's engine. Not for secrets.
int64_t UniformRandomInt(int64_t minimum, int64_t maximum);

// Uniform over [minimum, maximum], both ends included, drawn from the
// operating system's cryptographic generator: for anything near a secret.
int64_t CryptoUniformRandomInt(int64_t minimum, int64_t maximum);

// length characters from "0-9a-zA-Z", drawn from the operating system's
// cryptographic generator (such texts serve as passwords).
std::string GenerateRandomAlphanumeric(size_t length);
extern const std::string kRandomAlphabet;

// A reproducible sequence of numbers from a seed text.
class NumberSource {
public:
    virtual ~NumberSource() = default;
    virtual void Seed(const std::string& text) = 0;
    virtual int32_t NextInRange(int32_t low, int32_t high) = 0;
};

// Each draw replaces the state by its HAVAL-128/3 digest and scales the
// digest's first four bytes (big-endian) to [low, high].
class HashNumberSource : public NumberSource {
public:
    HashNumberSource();
    void Seed(const std::string& text) override { m_state = text; }
    int32_t NextInRange(int32_t low, int32_t high) override;

private:
    std::unique_ptr<IHasher> m_hasher;
    std::string m_state;
};
