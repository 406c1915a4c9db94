/*
 * Tests the file.checksum command by running the built program with a type and a path, then
 * checking its stdout, stderr and exit code. One test also calls CalculateFileChecksum directly.
 * Each test writes its files into its own temporary folder. Sparse files reach the size limit
 * without writing data. The coreutils sha256sum and md5sum tools give reference digests for large
 * inputs. Output is upper-case hex followed by a newline, and the type name is accepted in any
 * letter case.
 */
#include "commands/storagenode/FileChecksumCommand.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "base/Exception.h"
#include "core/util/Hashers.h"
#include "core/util/TextUtilities.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A private folder with the files of one test; removed at the end.
class FileChecksumTest : public ::testing::Test {
protected:
    std::string WriteFile(const std::string& name, const std::string& content) {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The empty file is extended to the size and reads as zeros, which lets the limit tests use
    // large files cheaply.
    std::string SparseFile(const std::string& name, uint64_t size) {
        const std::string path = WriteFile(name, "");
        fs::resize_file(path, size);
        return path;
    }
    testsupport::ProgramResult Checksum(const std::string& type, const std::string& path) {
        return testsupport::RunProgram({QUINDLE_BINARY, "file.checksum", "-type", type, "-path", path});
    }
    // What a coreutils tool prints first for the file, upper-cased.
    std::string CoreutilsDigest(const std::string& tool, const std::string& path) {
        const testsupport::ProgramResult result = testsupport::RunProgram({tool, path});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return ToUpperCopy(result.out.substr(0, result.out.find(' ')));
    }

    // m_temp is declared before m_folder, so it is constructed first and m_folder can take its
    // path.
    const testsupport::TempFolder m_temp;
    const std::string m_folder = m_temp.Path().string();
};

}  // namespace

// Each pair differs only in the letter case of the type, and both members must print the same
// digest of "abc".
TEST_F(FileChecksumTest, EachTypeInAnyLetterCase) {
    const std::string path = WriteFile("abc.txt", "abc");
    struct Case {
        std::string type, output;
    };
    const Case cases[] = {
        {"Haval5x256", "976CD6254C337969E5913B158392A2921AF16FCA51F5601D486E0A9DE01156E7\n"},
        {"haval3x128", "9E40ED883FB63E985D299B40CDA2B8F2\n"},
        {"SHA2", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\n"},
        {"sha2", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\n"},
        {"md5", "900150983CD24FB0D6963F7D28E17F72\n"},
        {"MD5", "900150983CD24FB0D6963F7D28E17F72\n"},
    };
    for (const Case& c : cases) {
        const testsupport::ProgramResult result = Checksum(c.type, path);
        EXPECT_EQ(result.exitCode, 0) << c.type << ": " << result.err;
        EXPECT_EQ(result.out, c.output) << c.type;
        EXPECT_EQ(result.err, "") << c.type;
    }
}

TEST_F(FileChecksumTest, EmptyFileGivesDigestOfNothing) {
    const std::string path = WriteFile("empty", "");
    // These are the known digests of zero bytes of input.
    EXPECT_EQ(Checksum("MD5", path).out, "D41D8CD98F00B204E9800998ECF8427E\n");
    EXPECT_EQ(Checksum("Haval3x128", path).out, "C68F39913F901F3DDF44C707357A7D70\n");
}

TEST_F(FileChecksumTest, AgreesWithCoreutils) {
    // The length is 3 MiB plus 17 bytes, so it is no multiple of a power of two. The fixed seed 11
    // gives the same content on every run.
    std::string content(3 * 1048576 + 17, '\0');
    std::mt19937 engine(11);
    for (char& c : content) c = static_cast<char>(engine());
    const std::string path = WriteFile("random.bin", content);
    EXPECT_EQ(Checksum("SHA2", path).out, CoreutilsDigest("/usr/bin/sha256sum", path) + "\n");
    EXPECT_EQ(Checksum("MD5", path).out, CoreutilsDigest("/usr/bin/md5sum", path) + "\n");
}

TEST_F(FileChecksumTest, LargestAcceptedFile) {
    // 268435456 bytes (256 MiB) is exactly the maximum named in the size error.
    const std::string path = SparseFile("largest", 268435456);
    const testsupport::ProgramResult result = Checksum("SHA2", path);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, CoreutilsDigest("/usr/bin/sha256sum", path) + "\n");
}

TEST_F(FileChecksumTest, FailuresNameTheirCauseAndPrintNothing) {
    const std::string missing = m_folder + "/missing";
    const std::string tooLarge = SparseFile("too-large", 268435457);
    struct Case {
        std::string type, path, message;
    };
    // The type is checked before the path. A bad type with a missing file, or an empty type with
    // an oversized file, reports the type. A folder path opens with an error, and 268435457 is one
    // byte over the limit.
    const Case cases[] = {
        {"SHA256", missing, "Unknown checksum type: SHA256"},  // the type is checked first
        {"", tooLarge, "Unknown checksum type: "},
        {"MD5", missing, "File not found at: " + missing},
        {"MD5", m_folder, "File open error (" + m_folder + ")"},
        {"SHA2", tooLarge,
         "File size error (" + tooLarge + "), max supported file size: 268435456"},
    };
    for (const Case& c : cases) {
        const testsupport::ProgramResult result = Checksum(c.type, c.path);
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_EQ(result.out, "") << c.message;
        // Every failure prints nothing on stdout, exit code 1, and the same prefix on stderr.
        EXPECT_EQ(result.err, "Error: Command `file.checksum' failed: " + c.message + "\n");
    }
}

TEST_F(FileChecksumTest, UnreadableFile) {
    const std::string path = WriteFile("locked", "secret");
    // Mode 0 denies every access to the file. The folder is set to 0777 so that another user can
    // still reach the file through it.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    ASSERT_EQ(chmod(m_folder.c_str(), 0777), 0);
    // Root bypasses permission bits, so only a non-root run tests the denial directly.
    if (geteuid() != 0) {
        const testsupport::ProgramResult result = Checksum("MD5", path);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "Error: Command `file.checksum' failed: File open error (" + path + ")\n");
        return;
    }
    // Root reads everything: run the program as an unprivileged user.
    const testsupport::ProgramResult result =
        testsupport::RunProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                 QUINDLE_BINARY, "file.checksum", "-type", "MD5", "-path", path});
    // The test is skipped only when the denial came from starting the program, not from opening
    // the file.
    if (result.err.find("Permission denied") != std::string::npos && result.out.empty() &&
        result.err.find("File open error") == std::string::npos) {
        GTEST_SKIP() << "the program cannot run as an unprivileged user here: " << result.err;
    }
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // The unprivileged user may not write the log: a warning says so first.
    const std::string error = "Error: Command `file.checksum' failed: File open error (" + path + ")\n";
    // Only the tail is compared, since a log warning may come before it.
    ASSERT_GE(result.err.size(), error.size());
    EXPECT_EQ(result.err.substr(result.err.size() - error.size()), error);
}

TEST_F(FileChecksumTest, CalculateFileChecksumDirectly) {
    const std::string path = WriteFile("data", "The quick brown fox jumps over the lazy dog");
    EXPECT_EQ(CalculateFileChecksum(path, kHasherHaval5x256),
              "B89C551CDFE2E06DBD4CEA2BE1BC7D557416C58EBB4D07CBC94E49F710C55BE4");
    try {
        CalculateFileChecksum(m_folder + "/none", kHasherMd5);
        FAIL();
    } catch (const Exception& e) {
        // Code 101 goes with the file open error.
        EXPECT_EQ(e.Code(), 101);
        EXPECT_EQ(std::string(e.what()), "File open error (" + m_folder + "/none)");
    }
}
