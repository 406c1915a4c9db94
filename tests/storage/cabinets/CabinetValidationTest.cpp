/*
 * Tests the cabinet checks on streams, on bytes in memory and on files. Each case is built with
 * CabinetFixtureWriter and run two ways. ValidateCabinetStream in Throw mode must throw exactly
 * the expected problem text. ValidateCabinetBytes in Silent mode must return true exactly when no
 * problem is expected. The cases rely on a 1024-byte header holding the magic and owner lines,
 * followed by blocks that each have an 85-byte header before their data. The last test checks the
 * fixture's CRCs against Python's zlib.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "base/Exception.h"
#include "storage/cabinets/CabinetValidation.h"
#include "storage/catalog/MemoryStreamFactories.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "tests/support/ProgramRun.h"

namespace {

// CRC-32 of the bytes, used to build the expected refusal texts.
uint32_t CrcOf(const std::string& bytes) {
    Crc32 crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

// The text a damaged cabinet is reported with; empty for a sound one.
std::string ValidationProblem(const std::string& bytes, const std::string& account) {
    auto stream = MakeMemoryReadStream(bytes);
    try {
        // A plain false return gives "false", which matches no expected text, so that case fails.
        return ValidateCabinetStream(account, stream, "00001388_01.qfs", CabinetReportMode::Throw) ? std::string()
                                                                                                 : "false";
    } catch (const Exception& failure) {
        // Every damage report must carry code 101.
        EXPECT_EQ(failure.Code(), 101);
        return failure.what();
    }
}

TEST(CabinetValidation, SoundAndDamagedCabinets) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string account;
        std::string problem;
    };
    const std::string hugeBlock(5000, 'z');
    // The large blocks span several pieces of a stream read, so block headers and damage can sit
    // in a later piece. Owner lines must match exactly, so a trailing blank or a lower-case key
    // fails. The magic may follow the owner, and lines may end in CRLF. CRC texts print computed
    // then stored as signed 32-bit values, so a stored 0xFFFFFFFF shows as -1.
    const Case cases[] = {
        {"header only", CabinetFixtureWriter().Bytes(), "acme", ""},
        // Blocks and headers across the pieces a stream is read in.
        {"large blocks", CabinetFixtureWriter().Block(std::string(70000, 'a')).Block(std::string(140000, 'b')).Block("c").Bytes(),
         "acme", ""},
        {"damage in a later piece",
         CabinetFixtureWriter().Block(std::string(70000, 'a')).RawBlock(std::string(140000, 'b'), 1, 140000, 0x1A50).Bytes(),
         "acme", "Invalid block CRC: " + std::to_string(int32_t(CrcOf(std::string(140000, 'b')))) + " != 1"},
        {"blocks", CabinetFixtureWriter().Block("hello").Block(hugeBlock).Block("").Bytes(), "acme", ""},
        {"any owner without account", CabinetFixtureWriter("QCAB\nUserName=other\n").Bytes(), "", ""},
        {"magic after owner", CabinetFixtureWriter("UserName=acme\r\nQCAB\r\n").Bytes(), "acme", ""},
        {"empty block, CRC 0", CabinetFixtureWriter().RawBlock("", 0, 0, 0x1A50).Bytes(), "acme", ""},
        {"short header", CabinetFixtureWriter().Bytes().substr(0, 1000), "acme", "Failed to read cabinet header"},
        {"magic with blank", CabinetFixtureWriter("QCAB \nUserName=acme\n").Bytes(), "acme",
         "Cabinet signature is invalid"},
        {"magic with leading blank", CabinetFixtureWriter(" QCAB\nUserName=acme\n").Bytes(), "acme",
         "Cabinet signature is invalid"},
        {"wrong owner", CabinetFixtureWriter("QCAB\nUserName=other\n").Bytes(), "acme",
         "Cabinet 00001388_01.qfs does not belong to account acme"},
        {"owner with blank", CabinetFixtureWriter("QCAB\nUserName=acme \n").Bytes(), "acme",
         "Cabinet 00001388_01.qfs does not belong to account acme"},
        {"owner in lower case", CabinetFixtureWriter("QCAB\nusername=acme\n").Bytes(), "acme",
         "Cabinet 00001388_01.qfs does not belong to account acme"},
        {"50 trailing bytes", CabinetFixtureWriter().Trailing(std::string(50, 'x')).Bytes(), "acme",
         "Failed to read block header"},
        {"bytes after last block", CabinetFixtureWriter().Block("abc").Trailing(std::string(84, 'x')).Bytes(),
         "acme", "Failed to read block header"},
        {"bad signature", CabinetFixtureWriter().RawBlock("abc", 0, 3, 0x1A51).Bytes(), "acme",
         "Invalid block signature"},
        {"bad CRC prints signed", CabinetFixtureWriter().Block("ok").RawBlock("", 0xFFFFFFFFu, 0, 0x1A50).Bytes(),
         "acme", "Invalid block CRC: 0 != -1"},
        {"damaged data", CabinetFixtureWriter().RawBlock("abd", 0x352441C2u, 3, 0x1A50).Bytes(), "acme",
         "Invalid block CRC: " + std::to_string(int32_t(0xab40d461u)) + " != " + std::to_string(int32_t(0x352441C2u))},
    };
    // 84 trailing bytes are one short of a block header, so they are reported as a cut header, not
    // taken as a clean end.
    for (const auto& c : cases) {
        EXPECT_EQ(ValidationProblem(c.bytes, c.account), c.problem) << c.what;
        // Bytes in memory and a stream read in pieces agree.
        EXPECT_EQ(ValidateCabinetBytes(c.account, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                       "00001388_01.qfs", CabinetReportMode::Silent),
                  c.problem.empty())
            << c.what;
    }
}

// A block header cut anywhere, even after its first byte, is damage: the
// bytes present are never taken for a whole header or for a clean end.
TEST(CabinetValidation, ABlockHeaderCutAnywhereIsReported) {
    const std::string afterHeader = CabinetFixtureWriter().Bytes();
    const std::string afterBlock = CabinetFixtureWriter().Block("abc").Bytes();
    // Bytes 1024 to 1108 of a one-block cabinet are that block's 85-byte header. Cuts of 1, 2, 43
    // and 84 bytes from it are appended after a sound end.
    const std::string blockHeader = CabinetFixtureWriter().Block("abc").Bytes().substr(1024, 85);
    for (const std::string* sound : {&afterHeader, &afterBlock}) {
        for (const size_t cut : {size_t{1}, size_t{2}, size_t{43}, size_t{84}}) {
            const std::string bytes = *sound + blockHeader.substr(0, cut);
            const std::string where = std::to_string(sound->size()) + " sound bytes and " + std::to_string(cut);
            EXPECT_EQ(ValidationProblem(bytes, "acme"), "Failed to read block header") << where;
            EXPECT_FALSE(ValidateCabinetBytes("acme", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                              "00001388_01.qfs", CabinetReportMode::Silent))
                << where;
        }
    }
}

TEST(CabinetValidation, ComputedMinusOneAgainstStoredZero) {
    // Four 0xFF bytes have the CRC-32 0xFFFFFFFF, which prints as -1.
    const std::string bytes = CabinetFixtureWriter().RawBlock(std::string(4, '\xff'), 0, 4, 0x1A50).Bytes();
    // The computed CRC comes first and the stored one second.
    EXPECT_EQ(ValidationProblem(bytes, "acme"), "Invalid block CRC: -1 != 0");
}

TEST(CabinetValidation, ReportModesAndFiles) {
    testsupport::TempFolder folder;
    // Stored CRC 1 does not match the data "abc", so bad.qfs fails.
    const std::string bad = CabinetFixtureWriter().RawBlock("abc", 1, 3, 0x1A50).Bytes();
    WriteTestFile(folder / "bad.qfs", bad);
    WriteTestFile(folder / "good.qfs", CabinetFixtureWriter().Block("abc").Bytes());
    EXPECT_TRUE(ValidateCabinetFile("acme", folder / "good.qfs", CabinetReportMode::Throw));
    // Log and Silent both return false for the bad file; only Throw raises.
    EXPECT_FALSE(ValidateCabinetFile("acme", folder / "bad.qfs", CabinetReportMode::Log));
    EXPECT_FALSE(ValidateCabinetFile("acme", folder / "bad.qfs", CabinetReportMode::Silent));
    EXPECT_THROW(ValidateCabinetFile("acme", folder / "bad.qfs", CabinetReportMode::Throw), Exception);
    // The report mode covers damage only: a missing file raises even in Silent mode.
    EXPECT_THROW(ValidateCabinetFile("acme", folder / "missing.qfs", CabinetReportMode::Silent), std::exception);
}

// Our CRC of the fixture's blocks agrees with Python's zlib.crc32.
TEST(CabinetValidation, FixtureCrcsAgreeWithPythonZlib) {
    testsupport::TempFolder folder;
    const std::string data = "The quick brown fox jumps over the lazy dog" + std::string(3000, '\x7f');
    const std::string bytes = CabinetFixtureWriter().Block(data).Bytes();
    WriteTestFile(folder / "c.qfs", bytes);
    // The script takes the block header at offset 1024. It reads the little-endian length at 81
    // and the stored CRC at 43, then compares them with zlib's CRC of the data that follows.
    const std::string command = "python3 -c \"import sys,zlib,struct; b=open(sys.argv[1],'rb').read(); "
                                "h=b[1024:1109]; n=struct.unpack('<I',h[81:85])[0]; "
                                "print(zlib.crc32(b[1109:1109+n]) == struct.unpack('<I',h[43:47])[0])\" " +
                                (folder / "c.qfs");
    const testsupport::ProgramResult result = testsupport::RunShell(command);
    // Without python3 or its output, the test is skipped rather than failed.
    if (result.exitCode != 0 || result.out.empty()) GTEST_SKIP() << "python3 not available";
    EXPECT_EQ(result.out, "True\n");
    // The same file also passes our own check.
    EXPECT_TRUE(ValidateCabinetFile("acme", folder / "c.qfs", CabinetReportMode::Throw));
}

}  // namespace
