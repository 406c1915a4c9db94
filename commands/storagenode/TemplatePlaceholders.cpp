#include "commands/storagenode/TemplatePlaceholders.h"

#include <algorithm>

#include <boost/algorithm/string/replace.hpp>

#include "base/Exception.h"
#include "commands/storagenode/NginxSlaSupport.h"
#include "commands/storagenode/StorageNodeConstants.h"
#include "core/config/BrandingConfig.h"
#include "core/config/IniFile.h"
#include "core/config/ProgramFolders.h"
#include "core/config/StorageNodeConfig.h"

namespace {

constexpr int32_t kBrandingManagementAddress = 8;
constexpr int32_t kBrandingDnsResolvers = 28;

std::string PlaceholderOf(const std::string& name) { return "@@" + name + "@@"; }
std::string ConfigKeyOf(const std::string& name) { return "%40%40" + name + "%40%40"; }

// A value goes into nginx and script files line by line: a line break or
// another control character in it would add directives of its own.
void RefuseControlCharacters(const std::string& name, const std::string& value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            throw Exception("The value of the template placeholder " + PlaceholderOf(name) +
                                " holds a line break or another control character.",
                            101);
        }
    }
}

class PlaceholderFiller {
public:
    PlaceholderFiller(const IniFile& file, const std::string& section, TemplatePlaceholders& table)
        : m_file(file), m_section(section), m_table(table) {}

    // The key's value (an empty one included), else the default.
    void Add(const std::string& name, const std::string& defaultValue) {
        const std::string value = ReadKey(name, defaultValue);
        RefuseControlCharacters(name, value);
        m_table[PlaceholderOf(name)] = value;
    }
    // The default is the value stored for another placeholder.
    void AddFollowing(const std::string& name, const std::string& followed) {
        Add(name, Stored(followed));
    }
    std::string ReadKey(const std::string& name, const std::string& defaultValue) const {
        return m_file.GetValue(m_section, ConfigKeyOf(name), defaultValue);
    }
    std::string Stored(const std::string& name) const {
        const auto found = m_table.find(PlaceholderOf(name));
        return found == m_table.end() ? std::string() : found->second;
    }

private:
    const IniFile& m_file;
    const std::string& m_section;
    TemplatePlaceholders& m_table;
};

}  // namespace

std::string ToForwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string GetDefaultManagementServerAddress() {
    const std::string branding = BrandingConfig::Load(std::string(), BrandingConfig::kLoadOrThrow);
    std::string address = BrandingConfig::GetParameter(branding, kBrandingManagementAddress);
    const size_t scheme = address.find("https://");
    if (scheme != std::string::npos) address.erase(scheme, 8);
    const size_t port = address.rfind(":443");
    if (port != std::string::npos) address.erase(port, 4);
    return address;
}

std::string MakeDnsResolverDirective() {
    const std::string branding = BrandingConfig::Load(std::string(), BrandingConfig::kLoadOrThrow);
    std::string resolvers = BrandingConfig::GetParameterOr(branding, kBrandingDnsResolvers, std::string());
    std::replace(resolvers.begin(), resolvers.end(), ';', ' ');
    RefuseControlCharacters("DNS_RESOLVER", resolvers);
    return "resolver " + resolvers + ";";
}

std::string MakeLiveBRLocationBlock(const std::string& storageFolder, const std::string& liveBRFolder) {
    const std::string relative = RelativePathUnder(storageFolder, liveBRFolder);
    if (relative.empty()) return std::string();
    return "location ^~ /" + relative + "/\n{\n    deny all;\n}";
}

TemplatePlaceholders LoadTemplatePlaceholders(const std::string& privateConfigPath,
                                              const std::string& section) {
    IniFile file(privateConfigPath);
    if (!file.Load()) ThrowSpecificException105(MessageStream() << "Failed to read file: " << privateConfigPath);
    TemplatePlaceholders table;
    PlaceholderFiller filler(file, section, table);
    filler.Add("MAN_SERV_ADDRESS", GetDefaultManagementServerAddress());
    for (const char* name : {"PARTNER_NAME", "PARTNER_USER_NAME", "PARTNER_USER_PASSWORD"}) {
        filler.Add(name, std::string());
    }
    filler.Add("BIND_ADDRESS", DefaultBindAddress);
    filler.AddFollowing("BIND_HOST", "BIND_ADDRESS");
    filler.Add("BIND_LOCAL_HOST", std::string());
    filler.Add("BIND_PORT", DefaultBindPort);
    filler.Add("EXTERNAL_ADDRESSES", std::string());
    filler.Add("LEGACY_FTP", DefaultLegacyFtpAddress);
    filler.Add("DAZ_INT_PORT", DefaultZebPort);
    filler.Add("DAZ_INT_ADDRESS", std::string());
    filler.AddFollowing("DAZ_INT_HOST", "DAZ_INT_ADDRESS");
    filler.Add("DAZ_OUT_PORT", DefaultZebPort);
    filler.Add("DAZ_OUT_ADDRESS", std::string());
    filler.AddFollowing("DAZ_OUT_HOST", "DAZ_OUT_ADDRESS");
    filler.Add("WEB_DAZ_INT_PORT", DefaultWebZebPort);
    filler.Add("WEB_DAZ_INT_HOST", DefaultBindAddress);
    for (const char* name : {"WEB_DAZ_EXT_ADDRESSES", "WEB_DAZ_EXT_HOST", "WEB_DAZ_EXT_PORT", "STORAGE_DIR",
                             "STORAGE_NAME", "STORAGE_NODE_NAME", "STORAGE_USER_NAME", "STORAGE_PASSWORD"}) {
        filler.Add(name, std::string());
    }
    const std::string storageFolder = ToForwardSlashes(filler.Stored("STORAGE_DIR"));
    table[PlaceholderOf("STORAGE_DIR")] = storageFolder;

    table[PlaceholderOf("INSTALL_DIR")] = ToForwardSlashes(GetProgramFolder());
    table[PlaceholderOf("LOG_DIR")] = ToForwardSlashes(GetLogsFolder());
    table[PlaceholderOf("NGINX_SLA_CONF")] = IsNginxSlaSupported() ? "include nginx_sla.conf;" : "";
    table[PlaceholderOf("DNS_RESOLVER")] = MakeDnsResolverDirective();
    const std::string liveBRFolder = filler.ReadKey("LIVEBR_DIR", std::string());
    RefuseControlCharacters("LIVEBR_DIR", liveBRFolder);
    table[PlaceholderOf("LIVEBR_LOCATION")] = MakeLiveBRLocationBlock(storageFolder, ToForwardSlashes(liveBRFolder));
    for (const char* name : {"INSTALL_DIR", "LOG_DIR"}) RefuseControlCharacters(name, table[PlaceholderOf(name)]);
    return table;
}

std::string RenderTemplateText(std::string text, const TemplatePlaceholders& placeholders) {
    for (const auto& [placeholder, value] : placeholders) boost::algorithm::replace_all(text, placeholder, value);
    return text;
}
