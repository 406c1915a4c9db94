/*
 * Collects custom nginx directives by matching trimmed configuration lines against a list of
 * parameter names, then writes each directive's latest line into the file of its context. The
 * constructor seeds the list. The loaders feed lines through MatchLine, or through
 * OnCustomConfLine, which can also add new names. WriteCustomNginxFiles only reads that
 * accumulated state, so it belongs after the loaders.
 */
#include "commands/storagenode/CustomNginxParameters.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/Exception.h"
#include "commands/storagenode/NginxSlaSupport.h"

namespace {

// CR is stripped too, so lines with CRLF endings still end in ';' for the suffix checks.
constexpr const char* kCustomBlanks = " \t\r\n";
// Indexed by Context: Root is 0 and Server is 1.
constexpr const char* kContextFileNames[] = {"root_context.conf", "server_context.conf"};

std::string TrimCustomLine(const std::string& line) {
    const size_t first = line.find_first_not_of(kCustomBlanks);
    if (first == std::string::npos) return std::string();
    return line.substr(first, line.find_last_not_of(kCustomBlanks) - first + 1);
}

bool CustomLineEndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

CustomNginxParameter NewCustomNginxParameter(const std::string& name, int context) {
    CustomNginxParameter parameter;
    parameter.name = name;
    parameter.context = context;
    return parameter;
}

// A file that cannot be opened yields no lines and no error. The handler gets only the file name
// part of the path, which is what ContextFromFileName expects.
template <typename Handler>
void ForEachFileLine(const std::string& path, Handler handler) {
    std::ifstream file(path);
    std::string line;
    while (file && std::getline(file, line)) handler(std::filesystem::path(path).filename().string(), line);
}

}  // namespace

std::string CustomNginxParameter::ContextFileName(int context) {
    if (context != Root && context != Server) {
        throw Exception("Unsupported nginx.conf context for custom parameter.", 101);
    }
    return kContextFileNames[context];
}

int ContextFromFileName(const std::string& fileName) {
    std::string name = fileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    // The whole name must match, so a full path never matches.
    for (int context = 0; context < 2; ++context) {
        if (name == kContextFileNames[context]) return context;
    }
    throw Exception("Unsupported custom config file.", 101);
}

void CustomNginxParameter::MatchLine(const std::string& rawLine) {
    const std::string trimmed = TrimCustomLine(rawLine);
    if (trimmed.rfind("include \"", 0) == 0 && CustomLineEndsWith(trimmed, ContextFileName(context) + "\";")) {
        // An include never downgrades a directive already seen, so a value found in the default
        // files survives an nginx.conf that only includes the context file.
        if (state != DirectiveSeen) state = IncludeSeen;
        return;
    }
    // The space in the prefix keeps names apart: for ssl, "ssl on;" matches but "ssl_protocols
    // TLSv1.2;" does not. A later match replaces the stored line, so the last occurrence wins.
    if (trimmed.rfind(name + " ", 0) == 0 && CustomLineEndsWith(trimmed, ";")) {
        state = DirectiveSeen;
        line = trimmed;
    }
}

// Table order is the order in which directives are written to each file.
CustomNginxParamsCreatorHelper::CustomNginxParamsCreatorHelper() {
    const std::pair<const char*, int> table[] = {
        {"worker_processes", CustomNginxParameter::Root}, {"ssl", CustomNginxParameter::Server},
        {"ssl_certificate", CustomNginxParameter::Server}, {"ssl_certificate_key", CustomNginxParameter::Server},
        {"ssl_protocols", CustomNginxParameter::Server},   {"ssl_ciphers", CustomNginxParameter::Server},
        {"ssl_dhparam", CustomNginxParameter::Server},     {"ssl_buffer_size", CustomNginxParameter::Server},
        {"ssl_session_timeout", CustomNginxParameter::Server},
    };
    for (const auto& [name, context] : table) m_parameters.push_back(NewCustomNginxParameter(name, context));
    // Otherwise ssl_session_cache is taken only from an existing custom file, since default files
    // and nginx.conf reach known names only.
    if (IsNginxSlaSupported()) {
        m_parameters.push_back(NewCustomNginxParameter("ssl_session_cache", CustomNginxParameter::Server));
    }
}

// The set drops duplicates and sorts, so root_context.conf is handled before server_context.conf.
std::set<std::string> CustomNginxParamsCreatorHelper::ContextFileNames() const {
    std::set<std::string> names;
    for (const CustomNginxParameter& parameter : m_parameters) {
        names.insert(CustomNginxParameter::ContextFileName(parameter.context));
    }
    return names;
}

void CustomNginxParamsCreatorHelper::LoadDefaultCustomConfFiles(const std::string& folder) {
    for (const std::string& name : ContextFileNames()) ProcessConfFile((std::filesystem::path(folder) / name).string());
}

void CustomNginxParamsCreatorHelper::LoadExistingCustomConfFiles(const std::string& folder) {
    for (const std::string& name : ContextFileNames()) {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::error_code error;
        // The error_code overload returns false when the check fails, so such a file is skipped
        // like a missing one.
        if (!std::filesystem::exists(path, error)) continue;
        ForEachFileLine(path.string(), [this](const std::string& fileName, const std::string& line) {
            OnCustomConfLine(fileName, line);
        });
    }
}

void CustomNginxParamsCreatorHelper::ProcessConfFile(const std::string& file) {
    ForEachFileLine(file, [this](const std::string&, const std::string& line) { OnConfLine(line); });
}

void CustomNginxParamsCreatorHelper::OnConfLine(const std::string& line) {
    for (CustomNginxParameter& parameter : m_parameters) parameter.MatchLine(line);
}

// Any name is accepted here: the name is the text before the first space, so a tab-separated
// directive is skipped. A found name replaces the whole entry in its place, context included, and
// a new name is appended.
void CustomNginxParamsCreatorHelper::OnCustomConfLine(const std::string& fileName, const std::string& line) {
    const std::string trimmed = TrimCustomLine(line);
    if (trimmed.empty() || trimmed[0] == '#') return;
    const size_t blank = trimmed.find(' ');
    if (!CustomLineEndsWith(trimmed, ";") || blank == std::string::npos) return;
    CustomNginxParameter found = NewCustomNginxParameter(trimmed.substr(0, blank), ContextFromFileName(fileName));
    // Marks it DirectiveSeen, except for an include of its own context file, which leaves it
    // IncludeSeen with no line.
    found.MatchLine(trimmed);
    for (CustomNginxParameter& parameter : m_parameters) {
        if (parameter.name == found.name) {
            parameter = found;
            return;
        }
    }
    m_parameters.push_back(found);
}

void CustomNginxParamsCreatorHelper::WriteCustomNginxFiles(const std::string& folder) const {
    for (const std::string& name : ContextFileNames()) {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        // Because of truncation, only the collected directives remain. NotSeen and IncludeSeen
        // parameters write nothing.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        for (const CustomNginxParameter& parameter : m_parameters) {
            if (parameter.state == CustomNginxParameter::DirectiveSeen &&
                CustomNginxParameter::ContextFileName(parameter.context) == name) {
                file << parameter.line << "\n";
            }
        }
        file.flush();
        // The stream state also records a failed open, so an unwritable folder throws here.
        if (!file) throw Exception("Failed to write " + path.string(), 101);
    }
}
