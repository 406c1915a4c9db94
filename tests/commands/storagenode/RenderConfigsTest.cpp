// "storage.node.configs.render" as the real program: seven templates of a
// storage node rendered into its installation, checked by "nginx -t";
// failures leave the running configuration whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "commands/storagenode/TemplatePlaceholders.h"
#include "core/config/BrandingConfig.h"
#include "tests/commands/storagenode/NginxFixtures.h"
#include "tests/commands/storagenode/PrivateInstallation.h"
#include "tests/support/TextFile.h"

namespace {

namespace fs = std::filesystem;

// Looks the number up in the pairs from GetBrandingParameterNames; an unknown number records a
// non-fatal failure and yields an empty name, so SetUp still writes its line and the test goes on.
std::string BrandingName(int32_t number) {
    for (const auto& [known, name] : GetBrandingParameterNames()) {
        if (known == number) return name;
    }
    ADD_FAILURE() << "no branding parameter " << number;
    return "";
}

// Permission bits only, e.g. a st_mode of 0100600 gives 0600; -1 when stat fails, so a missing
// output matches neither 0600 nor 0644.
int RenderedModeOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    return static_cast<int>(status.st_mode & 0777);
}

class RenderConfigsTest : public PrivateInstallation {
protected:
    void SetUp() override {
        // Base set-up runs first, since the folders used below (m_storage, m_install, m_scratch)
        // are not declared in this class.
        PrivateInstallation::SetUp();
        const std::string plain = BrandingName(8) + "=https://127.0.0.1:443\n" + BrandingName(28) +
                                  "=127.0.0.1;127.0.0.2\n";
        WriteTestFile(Branding(), BrandingConfig::Scramble(plain, BrandingConfig::GetInitialKey()));
        // The storage folder written with backslashes, as an installer on
        // another system might.
        std::string storage = m_storage.Path();
        // The rendered root is expected with forward slashes again, so the renderer has to undo
        // these backslashes.
        std::replace(storage.begin(), storage.end(), '/', '\\');
        // LIVEBR_DIR lies inside the storage, so storage.location gets a deny block for /livebr/;
        // BIND_HOST is left out and renders as BIND_ADDRESS.
        WritePrivateConfig({{"BIND_ADDRESS", "127.0.0.1"},
                            {"BIND_PORT", "18098"},
                            {"STORAGE_DIR", storage},
                            {"LIVEBR_DIR", m_storage.Path() + "/livebr"},
                            {"STORAGE_NODE_NAME", "sn-7"},
                            {"STORAGE_USER_NAME", "store"},
                            {"STORAGE_PASSWORD", "St-91ab"},
                            {"PARTNER_NAME", "Acme"},
                            {"PARTNER_USER_PASSWORD", "Pp-44cd"}});
        // nginx.conf includes ../upstream.d and ../location.d relative to nginx/conf, where the
        // upstream and location templates are rendered, and includes storage.location beside
        // itself.
        const std::pair<const char*, std::string> templates[] = {
            {"nginx.conf.in",
             "pid @@INSTALL_DIR@@/nginx.pid;\nerror_log @@INSTALL_DIR@@/nginx-error.log;\n"
             "events { worker_connections 16; }\nhttp {\n  @@DNS_RESOLVER@@\n  @@NGINX_SLA_CONF@@\n"
             "  include ../upstream.d/*.conf;\n  server {\n    listen @@BIND_ADDRESS@@:@@BIND_PORT@@;\n"
             "    server_name @@BIND_HOST@@;\n    root @@STORAGE_DIR@@;\n    include storage.location;\n"
             "    include ../location.d/*.conf;\n  }\n}\n"},
            {"storage.location.in", "@@LIVEBR_LOCATION@@\nlocation / { dav_methods PUT DELETE MKCOL; }\n"},
            {"50_location.conf.in", "location = /status { return 200 \"@@STORAGE_NODE_NAME@@\"; }\n"},
            {"nginx.upstream.50_cloud_storage_node.conf.in",
             "upstream management { server @@MAN_SERV_ADDRESS@@:443; }\n"},
            {"Wendrake.config.in", "<service user=\"@@STORAGE_USER_NAME@@\" password=\"@@STORAGE_PASSWORD@@\"/>\n"},
            {"nginx_log_rotate.cmd.in", "kill -USR1 $(cat @@INSTALL_DIR@@/nginx.pid)\n"},
            {"update_storage_node.cmd.in",
             "@@INSTALL_DIR@@/quindle cloud -partner @@PARTNER_NAME@@ -password @@PARTNER_USER_PASSWORD@@\n"},
        };
        fs::create_directories(Templates());
        for (const auto& [name, text] : templates) WriteTestFile(Templates() + "/" + name, text);
    }

    // Replaces the whole private configuration, so keys missing from values are absent rather than
    // kept from an earlier write; each key is written as %40%40name%40%40 under [General].
    void WritePrivateConfig(const std::vector<std::pair<std::string, std::string>>& values) {
        std::string text = "[General]\n";
        for (const auto& [name, value] : values) text += "%40%40" + name + "%40%40=" + value + "\n";
        WriteTestFile(PrivateConfig(), text);
    }

    std::string Templates() const { return m_scratch / "templates"; }
    std::string PrivateConfig() const { return m_install / "storage_node_config.ini"; }
    std::string Output(const std::string& name) const { return m_install / name; }

    // The fixed arguments come first and the extra ones after, as in the case that adds
    // -sn-private-config-path; the line goes through the fixture's Run.
    testsupport::ProgramResult Render(std::vector<std::string> extra = {}) {
        std::vector<std::string> line = {"storage.node.configs.render", "-destination-path", m_install.Path(),
                                         "-templates-path", Templates()};
        line.insert(line.end(), extra.begin(), extra.end());
        return Run(line);
    }

    // nginx -t over the rendered configuration.
    std::string NginxCheck() {
        // -p makes the rendered nginx folder nginx's prefix and -e sets its error log, so the
        // relative includes resolve there; the 30-second limit bounds a hang.
        const testsupport::ProgramResult result =
            testsupport::RunProgram({"/usr/sbin/nginx", "-t", "-q", "-p", m_install / "nginx/", "-e",
                                     m_install / "nginx-error.log", "-c", Output("nginx/conf/nginx.conf")},
                                    testsupport::ProgramRunOptions{"", 30});
        // Empty when nginx exits 0, otherwise its standard error, so a failed comparison with ""
        // prints nginx's complaint.
        return result.exitCode == 0 ? std::string() : result.err;
    }

    // AFailureLeavesEveryOutputAsItWas keeps the contents by index in this order.
    const std::vector<std::string> kOutputs = {
        "nginx/location.d/50_location.conf", "Wendrake.config", "nginx/conf/nginx.conf",
        "nginx/upstream.d/50_cloud_storage_node.conf", "nginx_log_rotate.cmd", "nginx/conf/storage.location",
        "update_storage_node.cmd"};
};

TEST_F(RenderConfigsTest, RendersSevenFilesThatNginxAccepts) {
    const testsupport::ProgramResult result = Render();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(NginxCheck(), "");
    const std::string nginxConf = testsupport::ReadTextFile(Output("nginx/conf/nginx.conf"));
    EXPECT_NE(nginxConf.find("  resolver 127.0.0.1 127.0.0.2;\n"), std::string::npos) << nginxConf;
    EXPECT_NE(nginxConf.find("listen 127.0.0.1:18098;\n    server_name 127.0.0.1;\n    root " + m_storage.Path() +
                             ";\n"),
              std::string::npos)
        << nginxConf;
    EXPECT_EQ(testsupport::ReadTextFile(Output("nginx/conf/storage.location")),
              "location ^~ /livebr/\n{\n    deny all;\n}\nlocation / { dav_methods PUT DELETE MKCOL; }\n");
    EXPECT_EQ(testsupport::ReadTextFile(Output("nginx/upstream.d/50_cloud_storage_node.conf")),
              "upstream management { server 127.0.0.1:443; }\n");
    // Files that carry a password are the owner's alone.
    for (const std::string& output : kOutputs) {
        const bool secret = output == "Wendrake.config" || output == "update_storage_node.cmd";
        // Wendrake.config holds STORAGE_PASSWORD and update_storage_node.cmd holds
        // PARTNER_USER_PASSWORD, so those two must be 0600 and the other five 0644.
        EXPECT_EQ(RenderedModeOf(Output(output)), secret ? 0600 : 0644) << output;
    }
    // A second run leaves the same files, replaced rather than appended to.
    const std::string first = testsupport::ReadTextFile(Output("update_storage_node.cmd"));
    ASSERT_EQ(Render().exitCode, 0);
    EXPECT_EQ(testsupport::ReadTextFile(Output("update_storage_node.cmd")), first);
    // The replaced file must keep 0600, not only the first one written.
    EXPECT_EQ(RenderedModeOf(Output("update_storage_node.cmd")), 0600);
    // Every file below the data folder, logs included, is searched for both passwords.
    const std::string logs = AllFileText(m_data.Path());
    for (const char* secret : {"St-91ab", "Pp-44cd"}) EXPECT_EQ(logs.find(secret), std::string::npos);
}

TEST_F(RenderConfigsTest, AFailureLeavesEveryOutputAsItWas) {
    // A first good render sets the contents that every failing case must leave untouched.
    ASSERT_EQ(Render().exitCode, 0);
    std::vector<std::string> before;
    for (const std::string& output : kOutputs) before.push_back(testsupport::ReadTextFile(Output(output)));
    struct Case {
        std::string name;
        std::function<void()> breakIt;
        std::vector<std::string> extra;
        std::string errPart;
    };
    const std::string nginxTemplate = Templates() + "/nginx.conf.in";
    const std::string nginxText = testsupport::ReadTextFile(nginxTemplate);
    const std::string goodConfig = testsupport::ReadTextFile(PrivateConfig());
    // Each case breaks one input, except the last, which breaks nothing and points the program at
    // a private configuration that does not exist; the tab in a\tb counts as a control character
    // even though STORAGE_NAME is in no template.
    const Case cases[] = {
        {"missing template", [&] { fs::remove(nginxTemplate); }, {},
         "Failed to read template file: " + nginxTemplate},
        {"misspelled placeholder", [&] { WriteTestFile(nginxTemplate, nginxText + "# @@BIND_PORTT@@\n"); }, {},
         "Some template arguments were not rendered."},
        {"line break in a value",
         [&] { WriteTestFile(PrivateConfig(), goodConfig + "%40%40STORAGE_NAME%40%40=a\tb\n"); }, {},
         "The value of the template placeholder @@STORAGE_NAME@@ holds a line break or another control character."},
        {"missing private configuration", [] {}, {"-sn-private-config-path", m_scratch / "none.ini"},
         "Failed to read file: " + (m_scratch / "none.ini")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.breakIt();
        const testsupport::ProgramResult result = Render(testCase.extra);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(testCase.errPart), std::string::npos) << result.err;
        for (size_t i = 0; i < kOutputs.size(); ++i) {
            EXPECT_EQ(testsupport::ReadTextFile(Output(kOutputs[i])), before[i]) << kOutputs[i];
        }
        // Both inputs are written back after every case, so each case starts from the good
        // templates and configuration.
        WriteTestFile(nginxTemplate, nginxText);
        WriteTestFile(PrivateConfig(), goodConfig);
    }
    // Nothing staged is left behind.
    for (const auto& entry : fs::recursive_directory_iterator(m_install.Path())) {
        // A .staged- name anywhere below the installation would be a leftover of a failed render.
        EXPECT_EQ(entry.path().string().find(".staged-"), std::string::npos) << entry.path();
    }
    EXPECT_NE(AllFileText(m_data.Path()).find("Failed to move render configs from templates: "), std::string::npos);
}

// Each case replaces the private configuration whole, so unset keys show their defaults;
// Wendrake.config.in is rewritten to print five placeholders between bars.
TEST_F(RenderConfigsTest, DefaultsFollowTheirAddresses) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> values;
        std::string rendered;
    };
    const Case cases[] = {
        {{}, "0.0.0.0|0.0.0.0|443||1999|"},
        {{{"BIND_ADDRESS", "10.1.1.1"}, {"DAZ_INT_ADDRESS", "10.2.2.2"}}, "10.1.1.1|10.1.1.1|443|10.2.2.2|1999|"},
        // Present but empty is empty, not the default.
        {{{"BIND_PORT", ""}, {"BIND_HOST", "h.example"}}, "0.0.0.0|h.example|||1999|"},
    };
    for (const Case& testCase : cases) {
        WritePrivateConfig(testCase.values);
        WriteTestFile(Templates() + "/Wendrake.config.in",
                      "@@BIND_ADDRESS@@|@@BIND_HOST@@|@@BIND_PORT@@|@@DAZ_INT_HOST@@|@@DAZ_INT_PORT@@|");
        const testsupport::ProgramResult result = Render();
        // Exit 0 even though the keys SetUp wrote for the other templates are gone.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(testsupport::ReadTextFile(Output("Wendrake.config")), testCase.rendered);
    }
}

// A block comes only for a folder strictly inside the storage. Repeated and trailing slashes and
// backslashes are evened out, and the comparison is case-sensitive. /srv/stx is not inside
// /srv/st, and the storage itself or an empty path gives no block.
TEST(TemplatePlaceholdersTest, LiveBRLocationOnlyInsideTheStorage) {
    struct Case {
        std::string storage, liveBR, relative;  // relative empty: no block
    };
    const Case cases[] = {
        {"/srv/st", "/srv/st/live", "live"},
        {"/srv/st", "/srv/st/a/live", "a/live"},
        {"/srv//st/", "\\srv\\st\\live", "live"},
        {"/srv/st", "/srv/st", ""},
        {"/srv/st", "/srv/other/live", ""},
        {"/srv/st", "/srv/ST/live", ""},
        {"/srv/st", "/srv/stx/live", ""},
        {"/srv/st", "", ""},
    };
    for (const Case& testCase : cases) {
        const std::string block = MakeLiveBRLocationBlock(testCase.storage, testCase.liveBR);
        if (testCase.relative.empty()) {
            EXPECT_EQ(block, "") << testCase.liveBR;
        } else {
            // The block names the path relative to the storage, e.g. /srv/st/a/live gives
            // /a/live/, and it ends without a newline.
            EXPECT_EQ(block, "location ^~ /" + testCase.relative + "/\n{\n    deny all;\n}") << testCase.liveBR;
        }
    }
}

// Placeholders are replaced in turn over the whole text: BIND_HOST gives @@STORAGE_DIR@@/x,
// STORAGE_DIR turns that into /st/x and the pair into /st/st, then ZED brings back @@BIND_HOST@@,
// which no later step touches; the %40%40 form never matches.
TEST(TemplatePlaceholdersTest, ReplacementFollowsPlaceholderOrder) {
    const TemplatePlaceholders table = {
        {"@@BIND_HOST@@", "@@STORAGE_DIR@@/x"}, {"@@STORAGE_DIR@@", "/st"}, {"@@ZED@@", "@@BIND_HOST@@"}};
    // A value holding a later placeholder is rendered too; an earlier one stays.
    EXPECT_EQ(RenderTemplateText("@@BIND_HOST@@ @@ZED@@ %40%40BIND_HOST%40%40 @@STORAGE_DIR@@@@STORAGE_DIR@@", table),
              "/st/x @@BIND_HOST@@ %40%40BIND_HOST%40%40 /st/st");
}

}  // namespace
