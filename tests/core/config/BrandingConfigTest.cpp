#include "core/config/BrandingConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/Exception.h"
#include "core/config/BrandingIdentity.h"
#include "core/config/ConfigFile.h"
#include "core/logging/AssertionHook.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/AssertionRecorder.h"

namespace {

// Independent encoder: c = p ^ k, then k ^= ~p.
std::string EncodeBranding(const std::string& plain) {
    std::string out;
    unsigned k = BrandingConfig::GetInitialKey();
    for (unsigned char p : plain) {
        out.push_back(static_cast<char>((p ^ k) & 0xFF));
        k = (k ^ ~static_cast<unsigned>(p)) & 0xFF;
    }
    return out;
}

class BrandingConfigTest : public ::testing::Test {
protected:
    void TearDown() override { BrandingConfig::Forget(Path()); }
    std::string Path() const { return m_folder / "Backup.Branding.config"; }
    void WriteBranding(const std::string& plain) { WriteTestFile(Path(), EncodeBranding(plain)); }

    testsupport::TempFolder m_folder;
    testsupport::AssertionRecorder m_assertions;
};

TEST(BrandingNamesTest, TableIsIrregularAndComplete) {
    const auto& names = GetBrandingParameterNames();
    ASSERT_EQ(names.size(), 69u);
    EXPECT_EQ(names[3].second, "p005");
    EXPECT_EQ(names[10].second, "p033");
    EXPECT_EQ(names[27].first, 28);
    EXPECT_EQ(names[27].second, "p029");
    EXPECT_EQ(names[68].second, "p1600");
    EXPECT_EQ(BrandingConfig::Descramble(BrandingConfig::Scramble("any\ntext", 7), 7), "any\ntext");
}

TEST_F(BrandingConfigTest, ReadsLinesByExactName) {
    // Names with bytes outside printable ASCII are unknown names, no fault of the file.
    WriteBranding("p001=Product\n\nP002=ignored\n p002=ignored\np002=a=b\np002=second\n"
                  "p0\xE9\x01=garbled\n\x7Fp009=garbled\n=empty name\n"
                  "p024=\np010=user \np029=10.0.0.1 10.0.0.2");
    const std::string path = BrandingConfig::Load(Path(), BrandingConfig::kLoadOrThrow);
    EXPECT_EQ(path, Path());
    EXPECT_EQ(BrandingConfig::GetParameter(path, 1), "Product");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 2), "second");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 23), "");  // given empty: no default
    EXPECT_EQ(BrandingConfig::GetParameter(path, 9), "user ");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 28), "10.0.0.1 10.0.0.2");  // no final LF
    EXPECT_EQ(BrandingConfig::GetParameterOr(path, 3, "dflt"), "dflt");
    EXPECT_EQ(BrandingConfig::GetParameterOr(path, 8, "absent"), "absent");
    EXPECT_TRUE(m_assertions.Expressions().empty());
}

// Windows line ends: one carriage return before the line feed (or at the
// end of the text) ends the line with it; a line of it alone is empty.
TEST_F(BrandingConfigTest, CarriageReturnsEndTheirLines) {
    WriteBranding("p001=a\r\n\r\np002=b\r\r\np003= c \r\np010=last\r");
    const std::string path = BrandingConfig::Load(Path(), BrandingConfig::kLoadOrThrow);
    EXPECT_EQ(BrandingConfig::GetParameter(path, 1), "a");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 2), "b\r");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 3), " c ");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 9), "last");
    EXPECT_TRUE(m_assertions.Expressions().empty());
}

TEST_F(BrandingConfigTest, DefaultsAndExecutableNames) {
    WriteBranding("p100=agent\np200=tool.exe\np300=TOOL.EXE\np400=ab\np600=\n");
    const std::string path = BrandingConfig::Load(Path(), 0);
    EXPECT_EQ(BrandingConfig::GetParameter(path, 23), "manserv");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 34), "agent.exe");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 36), "tool.exe");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 37), "TOOL.EXE.exe");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 41), "ab.exe");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 42), ".exe");
    EXPECT_EQ(BrandingConfig::GetParameter(path, 43), "");  // absent stays absent
}

TEST_F(BrandingConfigTest, UnknownNumbersThrow105) {
    WriteBranding("p001=x\n");
    const std::string path = BrandingConfig::Load(Path(), 0);
    for (int32_t number : {0, 70, -3}) {
        try {
            BrandingConfig::GetParameter(path, number);
            FAIL() << number;
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), 105);
            EXPECT_EQ(std::string(failure.what()), "Unknown branding parameter #" + std::to_string(number));
        }
    }
}

TEST_F(BrandingConfigTest, BadFilesByMode) {
    struct Case {
        std::string content;  // empty: no file
        std::string text;
    };
    const std::vector<Case> cases = {
        {"", "Branding file open error (" + Path() + ")"},
        {"p001=x\r\nno equals sign\r\np002=y\r\n", "Bad branding file format (" + Path() + ")"},
        {"p001=x\nno equals sign\n", "Bad branding file format (" + Path() + ")"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Path());
        if (!c.content.empty()) {
            WriteBranding(c.content);
        }
        m_assertions.Clear();
        try {
            BrandingConfig::Load(Path(), BrandingConfig::kLoadOrThrow);
            FAIL() << c.text;
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), 101);
            EXPECT_EQ(std::string(failure.what()), c.text);
        }
        EXPECT_EQ(m_assertions.Expressions(),
                  std::vector<std::string>{"!\"Unable to load branding config\""});
        EXPECT_EQ(BrandingConfig::Forget(Path()), 0u);  // mode 1 forgets the path
    }

    // Mode 0: values read before the fault stay, and the path is not read again.
    WriteBranding("p001=x\nbad\n");
    BrandingConfig::Load(Path(), 0);
    EXPECT_EQ(BrandingConfig::GetParameter(Path(), 1), "x");
    WriteBranding("p001=fixed\n");
    BrandingConfig::Load(Path(), 0);
    EXPECT_EQ(BrandingConfig::GetParameter(Path(), 1), "x");

    WriteTestFile(m_folder / "empty.config", "");
    try {
        BrandingConfig::ReadFile(m_folder / "empty.config");
        FAIL();
    } catch (const Exception& failure) {
        EXPECT_EQ(std::string(failure.what()), "Branding file size error (" + (m_folder / "empty.config") + ")");
    }
}

TEST_F(BrandingConfigTest, LookupOfUnloadedPathAsserts) {
    std::string value;
    EXPECT_FALSE(BrandingConfig::Lookup(m_folder / "never", 1, value));
    EXPECT_EQ(m_assertions.Expressions(), std::vector<std::string>{"configIt != gs_fileConfig.end()"});
}

// The assertion hook may log, and the logger finds its folder through the
// default branding file: a failed load must report outside its lock.
std::string g_reentrantPath;
std::string g_reentrantValue;
void LoadFromTheHook(const char*, int, const char*) {
    g_reentrantValue = BrandingConfig::GetParameter(BrandingConfig::Load(g_reentrantPath, 0), 1);
}

TEST_F(BrandingConfigTest, AFailedLoadMayLoadAgainFromTheAssertionHook) {
    WriteBranding("p001=Branded\n");
    g_reentrantPath = Path();
    SetAssertionCallback(&LoadFromTheHook);
    EXPECT_THROW(BrandingConfig::Load(m_folder / "absent.config", BrandingConfig::kLoadOrThrow), Exception);
    EXPECT_EQ(g_reentrantValue, "Branded");
}

TEST_F(BrandingConfigTest, ConcurrentLoadsSeeTheWholeFile) {
    std::string plain;
    for (const auto& [number, name] : GetBrandingParameterNames()) {
        plain += name + "=value" + std::to_string(number) + "\n";
    }
    WriteBranding(plain);
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const std::string path = BrandingConfig::Load(Path(), 0);
            for (int32_t number = 1; number <= 69; ++number) {
                std::string value;
                if (!BrandingConfig::Lookup(path, number, value) ||
                    value.rfind("value" + std::to_string(number), 0) != 0) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

}  // namespace

namespace {

TEST(BrandingIdentityTest, ParametersAreUnscrambledWhenScrambled) {
    testsupport::TempFolder folder;
    const std::string pem = "-----BEGIN CERTIFICATE-----";
    const std::string path = folder / "Backup.Branding.config";
    // Parameters 46 and 47 are stored under p800 and p801.
    WriteTestFile(path, EncodeBranding("p800=" + ScrambleValue(pem) + "\np801=plain text\n"));
    EXPECT_EQ(ReadUnscrambledBrandingParameter(path, 46), pem);
    EXPECT_EQ(ReadUnscrambledBrandingParameter(path, 47), "plain text");
    EXPECT_EQ(ReadUnscrambledBrandingParameter(path, 1), "");
    EXPECT_EQ(ReadUnscrambledBrandingParameter(folder / "absent.config", 46), "");
    BrandingConfig::Forget(path);
    BrandingConfig::Forget(folder / "absent.config");
}

}  // namespace
