#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/logging/Crc.h"

// Writes cabinets in the stored byte layout: a 1024-byte text header,
// then blocks of an 85-byte header (signature 0x1A50 at 0, CRC-32 of the
// data at 43, data size at 81, little-endian) and the data. Knobs let a
// test damage exactly one thing.
class CabinetFixtureWriter {
public:
    explicit CabinetFixtureWriter(std::string headerText = "QCAB\r\nVersion=1\r\nUserName=acme\r\n")
        : m_header(std::move(headerText)) {}

    CabinetFixtureWriter& Block(const std::string& data) {
        Crc32 crc;
        crc.process_bytes(data.data(), data.size());
        return RawBlock(data, crc.checksum(), uint32_t(data.size()), 0x1A50);
    }
    CabinetFixtureWriter& RawBlock(const std::string& data, uint32_t crc, uint32_t declaredSize, uint16_t signature) {
        m_blocks.push_back({data, crc, declaredSize, signature});
        return *this;
    }
    CabinetFixtureWriter& Trailing(const std::string& bytes) {
        m_trailing = bytes;
        return *this;
    }

    std::string Bytes() const {
        std::string bytes = m_header;
        bytes.resize(1024, '\0');
        for (const auto& block : m_blocks) {
            std::string header(85, '\0');
            PutLe(header, 0, block.signature, 2);
            PutLe(header, 43, block.crc, 4);
            PutLe(header, 81, block.declaredSize, 4);
            bytes += header + block.data;
        }
        return bytes + m_trailing;
    }

private:
    struct FixtureBlock {
        std::string data;
        uint32_t crc;
        uint32_t declaredSize;
        uint16_t signature;
    };
    static void PutLe(std::string& bytes, size_t offset, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
    }

    std::string m_header;
    std::vector<FixtureBlock> m_blocks;
    std::string m_trailing;
};
