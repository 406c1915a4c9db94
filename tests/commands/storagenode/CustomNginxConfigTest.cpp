// "storage.node.nginx.custom.config.create" as the real program: the custom
// parameter files collected from the defaults, the existing files and
// nginx.conf, accepted by "nginx -t" when nginx.conf includes them.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/commands/storagenode/NginxFixtures.h"
#include "tests/commands/storagenode/PrivateInstallation.h"
#include "tests/support/TextFile.h"

namespace {

namespace fs = std::filesystem;

// Each test starts with a defaults folder holding one root-context and one server-context file.
// Create then runs the command on that folder, on the prefix's nginx.conf and on conf/custom.d.
class CustomNginxConfigTest : public PrivateInstallation {
protected:
    // The base setup runs first; the defaults folder is then made under m_scratch, and its two
    // files are written into it.
    void SetUp() override {
        PrivateInstallation::SetUp();
        fs::create_directories(Default());
        WriteTestFile(Default() + "/root_context.conf", "worker_processes 1;\n");
        WriteTestFile(Default() + "/server_context.conf", "ssl_session_timeout 5m;\nssl_protocols TLSv1.2;\n");
    }

    std::string Default() const { return m_scratch / "default.d"; }
    // The folder sits in the prefix's conf folder, which is where the relative "custom.d/..."
    // includes in CheckIncluded point.
    std::string Custom() const { return m_nginx.Path() + "/conf/custom.d"; }

    // All three paths are passed explicitly, so the command reads only this test's files.
    testsupport::ProgramResult Create() {
        return Run({"storage.node.nginx.custom.config.create", "-default-custom-configuration-path", Default(),
                    "-nginx-configuration-file", m_nginx.Conf(), "-custom-configuration-path", Custom()});
    }

    // The configuration as rendered afterwards: the custom files included,
    // the custom directives no more in nginx.conf itself.
    std::string CheckIncluded() {
        // This separate file includes both custom files. Its listen port, 18097, is not used by
        // any nginx.conf these tests write. An empty result from Check is what every test expects.
        const std::string rendered = m_nginx.Path() + "/conf/rendered.conf";
        WriteTestFile(rendered, "include \"custom.d/root_context.conf\";\npid " + m_nginx.Path() +
                                    "/logs/nginx.pid;\nevents { worker_connections 16; }\nhttp {\n  server {\n"
                                    "    listen 127.0.0.1:18097;\n    include \"custom.d/server_context.conf\";\n"
                                    "  }\n}\n");
        return m_nginx.Check(rendered);
    }

    NginxPrefix m_nginx;
};

// Defaults give worker_processes 1, and nginx.conf overrides it with 2. The operator's
// worker_rlimit_nofile is kept, but its comment line is not. Of ssl_protocols TLSv1.2 and then
// TLSv1.3, the later one remains. ssl_session_timeout comes from the defaults. Neither ssl_ciphers
// nor the commented ssl_buffer_size appears in the result.
TEST_F(CustomNginxConfigTest, LaterSourcesWin) {
    m_nginx.WriteConf(
        "  server {\n    listen 127.0.0.1:18096;\n    ssl_protocols TLSv1.2;\n    include \"custom.d/server_context.conf\";\n"
        "  }\n  server {\n    listen 127.0.0.1:18095;\n    ssl_protocols TLSv1.3;\n"
        "    ssl_ciphers HIGH; # a comment after the directive\n    #ssl_buffer_size 4k;\n  }",
        "worker_processes 2;\n");
    fs::create_directories(Custom());
    // A directive of no table, kept in its context.
    WriteTestFile(Custom() + "/root_context.conf", "# kept by the operator\nworker_rlimit_nofile 1024;\n");
    const testsupport::ProgramResult result = Create();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(testsupport::ReadTextFile(Custom() + "/root_context.conf"),
              "worker_processes 2;\nworker_rlimit_nofile 1024;\n");
    EXPECT_EQ(testsupport::ReadTextFile(Custom() + "/server_context.conf"),
              "ssl_protocols TLSv1.3;\nssl_session_timeout 5m;\n");
    // A successful run removes the defaults folder.
    EXPECT_FALSE(fs::exists(Default()));
    EXPECT_EQ(CheckIncluded(), "");
    // Nothing of the build is left beside the folder.
    for (const auto& entry : fs::directory_iterator(m_nginx.Path() + "/conf")) {
        EXPECT_EQ(entry.path().filename().string().find("custom.d.new-"), std::string::npos);
    }
    const std::string logs = AllFileText(m_data.Path());
    EXPECT_NE(logs.find("Processing nginx.conf file: " + m_nginx.Conf()), std::string::npos);
    EXPECT_NE(logs.find("Custom nginx parameters were created in the folder: " + Custom()), std::string::npos);
}

// No nginx.conf is written. The folder's old ssl_buffer_size line and stray.txt both vanish, so
// the result is built from the defaults alone.
TEST_F(CustomNginxConfigTest, WithoutNginxConfTheDefaultsApply) {
    fs::create_directories(Custom());
    WriteTestFile(Custom() + "/server_context.conf", "ssl_buffer_size 4k;\n");
    WriteTestFile(Custom() + "/stray.txt", "left by hand\n");
    const testsupport::ProgramResult result = Create();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(testsupport::ReadTextFile(Custom() + "/root_context.conf"), "worker_processes 1;\n");
    EXPECT_EQ(testsupport::ReadTextFile(Custom() + "/server_context.conf"),
              "ssl_protocols TLSv1.2;\nssl_session_timeout 5m;\n");
    EXPECT_FALSE(fs::exists(Custom() + "/stray.txt"));
    EXPECT_NE(AllFileText(m_data.Path()).find(m_nginx.Conf() + " doesn't exist. Default custom configs will be applied."),
              std::string::npos);
    EXPECT_EQ(CheckIncluded(), "");
}

// The defaults are removed, and nginx.conf holds no custom directive. worker_processes stays in
// the server file where it was found, and the root file is created empty.
TEST_F(CustomNginxConfigTest, ADirectiveMovesToTheContextItWasFoundIn) {
    m_nginx.WriteConf("  server { listen 127.0.0.1:18094; }");
    fs::remove_all(Default());
    fs::create_directories(Custom());
    WriteTestFile(Custom() + "/server_context.conf", "worker_processes 4;\n");
    const testsupport::ProgramResult result = Create();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(testsupport::ReadTextFile(Custom() + "/root_context.conf"), "");
    EXPECT_EQ(testsupport::ReadTextFile(Custom() + "/server_context.conf"), "worker_processes 4;\n");
}

// The defaults and nginx.conf paths do not exist. The failure comes from building the new folder,
// and it leaves exit code 1 and both old files unchanged.
TEST_F(CustomNginxConfigTest, AFailedBuildLeavesTheOldFolderWhole) {
    // The custom folder's parent is not writable for the user that runs
    // the command: the new folder cannot be built beside the old one.
    const std::string parent = m_scratch / "locked";
    const std::string custom = parent + "/custom.d";
    fs::create_directories(custom);
    WriteTestFile(custom + "/root_context.conf", "worker_processes 3;\n");
    WriteTestFile(custom + "/server_context.conf", "ssl_protocols TLSv1.3;\n");
    // This is mode 0755: the owner can write the parent, but the unprivileged user cannot.
    fs::permissions(parent, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const testsupport::ProgramResult result =
        RunAsNobody({"storage.node.nginx.custom.config.create", "-default-custom-configuration-path",
                     m_scratch / "none.d", "-nginx-configuration-file", m_scratch / "none.conf",
                     "-custom-configuration-path", custom});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Failed to create a folder beside " + custom), std::string::npos) << result.err;
    EXPECT_EQ(testsupport::ReadTextFile(custom + "/root_context.conf"), "worker_processes 3;\n");
    EXPECT_EQ(testsupport::ReadTextFile(custom + "/server_context.conf"), "ssl_protocols TLSv1.3;\n");
}

}  // namespace
