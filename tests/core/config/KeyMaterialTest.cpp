#include "core/config/KeyMaterial.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "base/Exception.h"
#include "platform/ProgramFolder.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class KeyMaterialTest : public ::testing::Test {
protected:
    void SetUp() override { SetKeyMaterialFile(m_path); }
    void TearDown() override { SetKeyMaterialFile(""); }
    void Write(const std::string& content) {
        std::ofstream(m_path, std::ios::binary) << content;
        SetKeyMaterialFile(m_path);  // drop what was read
    }
    std::string ErrorOf(const std::string& name, size_t length) {
        try {
            GetKeyMaterial(name, length, "default");
        } catch (const Exception& e) {
            EXPECT_EQ(e.Code(), 101);
            return e.what();
        }
        return "no error";
    }

    testsupport::TempFolder m_folder;
    const std::string m_path = m_folder.File("secure_config.ini");
};

}  // namespace

TEST_F(KeyMaterialTest, DefaultFileIsInTheProgramFolder) {
    SetKeyMaterialFile("");
    EXPECT_EQ(GetKeyMaterialFile(), (fs::path(platform::ProgramFolder()) / "secure_config.ini").string());
}

TEST_F(KeyMaterialTest, AbsentFileSectionOrKeyGiveTheDefault) {
    EXPECT_EQ(GetKeyMaterial("ScramblerMarker", 7, "default"), "default");
    Write("[General]\nScramblerMarker=41424344454647\n");
    EXPECT_EQ(GetKeyMaterial("ScramblerMarker", 7, "default"), "default");
    Write("[KeyMaterial]\nOther=00\n");
    EXPECT_EQ(GetKeyMaterial("ScramblerMarker", 7, "default"), "default");
}

TEST_F(KeyMaterialTest, ConfiguredValuesAreHexBytes) {
    Write("; secrets of this installation\r\n"
          "[EncryptionKeys]\r\n"
          "ScramblerMarker=00\r\n"
          "  [ keymaterial ]  \r\n"
          "# the marker\r\n"
          "  scramblermarker =  41424344454647  \r\n"
          "DefaultCipherKeyText=7a\r\n"
          "Any=00ff\r\n"
          "[Later]\r\n"
          "Any=11\r\n");
    EXPECT_EQ(GetKeyMaterial("ScramblerMarker", 7, "default"), "ABCDEFG");
    EXPECT_EQ(GetKeyMaterial("DefaultCipherKeyText", 1, "d"), "z");
    EXPECT_EQ(GetKeyMaterial("Any", 0, "d"), std::string("\x00\xFF", 2));
}

TEST_F(KeyMaterialTest, MalformedValuesAreErrorsThatHideTheValue) {
    struct Case {
        std::string line;
        size_t length;
        std::string problem;
    };
    const Case cases[] = {
        {"Key=4142434", 0, "the value of 'Key' is not an even number of hexadecimal digits"},
        {"Key=41 42", 0, "the value of 'Key' is not an even number of hexadecimal digits"},
        {"Key=zz", 0, "the value of 'Key' is not an even number of hexadecimal digits"},
        {"Key=", 0, "the value of 'Key' is not an even number of hexadecimal digits"},
        {"Key=414243", 7, "the value of 'Key' must have 14 hexadecimal digits (7 bytes), not 6"},
        {"Key=41\nkey=42", 0, "key 'key' is given twice"},
        {"Key 414243", 0, "line 2 has no \"=\""},
    };
    for (const Case& c : cases) {
        Write("[KeyMaterial]\n" + c.line + "\n");
        EXPECT_EQ(ErrorOf("Key", c.length),
                  "Invalid key material in section [KeyMaterial] of \"" + m_path + "\": " + c.problem)
            << c.line;
    }
}

TEST_F(KeyMaterialTest, UnreadableFileIsAnError) {
    fs::create_directory(m_path);  // a folder where the file should be
    SetKeyMaterialFile(m_path);
    EXPECT_NE(ErrorOf("Key", 0).find("cannot be read"), std::string::npos);
}
