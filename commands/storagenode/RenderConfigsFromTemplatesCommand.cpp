#include "commands/storagenode/RenderConfigsFromTemplatesCommand.h"

#include "base/Exception.h"
#include "commands/storagenode/StagedFiles.h"
#include "commands/storagenode/StorageNodeConverters.h"
#include "commands/storagenode/TemplatePlaceholders.h"
#include "core/config/StorageNodeConfig.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"

namespace {

struct ConfigTemplate {
    const char* templateName;
    const char* outputName;
};

// Ordered by template name.
constexpr ConfigTemplate kConfigTemplates[] = {
    {"50_location.conf.in", "nginx/location.d/50_location.conf"},
    {"Wendrake.config.in", "Wendrake.config"},
    {"nginx.conf.in", "nginx/conf/nginx.conf"},
    {"nginx.upstream.50_cloud_storage_node.conf.in", "nginx/upstream.d/50_cloud_storage_node.conf"},
    {"nginx_log_rotate.cmd.in", "nginx_log_rotate.cmd"},
    {"storage.location.in", "nginx/conf/storage.location"},
    {"update_storage_node.cmd.in", "update_storage_node.cmd"},
};

// Outputs that carry one of these are readable by their owner only.
constexpr const char* kSecretPlaceholders[] = {"@@PARTNER_USER_PASSWORD@@", "@@STORAGE_PASSWORD@@"};

bool UsesSecret(const std::string& templateText) {
    for (const char* placeholder : kSecretPlaceholders) {
        if (templateText.find(placeholder) != std::string::npos) return true;
    }
    return false;
}

std::string RenderedOutputFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void RenderConfigs(const RenderConfigsFromTemplatesCommandArguments& record) {
    const std::string privateConfig =
        record.snPrivateConfigPath.IsPresent()
            ? record.snPrivateConfigPath.Value()
            : JoinGenericPath(record.destinationPath, "storage_node_config.ini");
    const TemplatePlaceholders placeholders = LoadTemplatePlaceholders(privateConfig, "General");

    // Everything is rendered and checked before the first output changes:
    // a missing template or a leftover placeholder keeps the running
    // configuration whole.
    StagedFiles staged;
    std::vector<std::pair<std::string, std::string>> rendered;
    std::vector<bool> secret;
    for (const ConfigTemplate& entry : kConfigTemplates) {
        const std::string templatePath = JoinGenericPath(record.templatesPath, entry.templateName);
        std::string text;
        if (!FileSystemHelper::ReadWholeFile(templatePath, text)) {
            throw Exception("Failed to read template file: " + templatePath, 101);
        }
        secret.push_back(UsesSecret(text));
        text = RenderTemplateText(std::move(text), placeholders);
        if (text.find("@@") != std::string::npos) {
            LogRecordStart(LogLevel::Error) << "Template " << templatePath
                                            << " holds a placeholder that has no value.";
            throw Exception("Some template arguments were not rendered.", 101);
        }
        rendered.emplace_back(JoinGenericPath(record.destinationPath, entry.outputName), std::move(text));
    }
    for (size_t i = 0; i < rendered.size(); ++i) {
        const std::string folder = RenderedOutputFolder(rendered[i].first);
        if (!folder.empty() && !FileSystemHelper::Exists(folder)) FileSystemHelper::CreateDirectories(folder);
        staged.Stage(rendered[i].first, rendered[i].second, secret[i] ? 0600 : 0644);
    }
    staged.Commit();
}

}  // namespace

RenderConfigsFromTemplatesCommand::RenderConfigsFromTemplatesCommand() {
    CommandLine::AddMemberArgument<RenderConfigsFromTemplatesCommandArguments,
                                   OptionalValue<std::string>>(
        m_arguments, "sn-private-config-path",
        &RenderConfigsFromTemplatesCommandArguments::snPrivateConfigPath,
        &StorageNodeConverters::ConvertOptionalText)
        .ValueName("<PATH>")
        .Optional()
        .Description("Storage private config path.");
    CommandLine::AddStringArgument(m_arguments, "destination-path",
                                   &RenderConfigsFromTemplatesCommandArguments::destinationPath)
        .ValueName("<PATH>")
        .Description("Installed program path.");
    CommandLine::AddStringArgument(m_arguments, "templates-path",
                                   &RenderConfigsFromTemplatesCommandArguments::templatesPath)
        .ValueName("<PATH>")
        .Description("Templates path.");
}

std::string RenderConfigsFromTemplatesCommand::Description(bool) const {
    return "Render config files from templates.";
}

void RenderConfigsFromTemplatesCommand::Execute(
    bool, const RenderConfigsFromTemplatesCommandArguments& record) {
    try {
        RenderConfigs(record);
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Error) << "Failed to move render configs from templates: " << failure.what();
        throw;
    }
}
