#include "core/util/ProductFolders.h"

#include <filesystem>
#include <system_error>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "base/PathJoin.h"
#include "core/config/BrandingFolderNames.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "platform/ProgramFolder.h"
#include "platform/KnownFolders.h"

namespace {

constexpr int kProductNameParameter = 1;
constexpr int kCompanyNameParameter = 2;
constexpr int kCompanyFolderParameter = 30;

// An empty component (no company or product folder) adds nothing.
std::string Join(const std::string& left, const std::string& component) {
    using namespace PathJoinEdges;
    return JoinPath(left, component, kEmptyNameKeepsFolder | kSlashLedName);
}

// A branding name becomes one folder below the data folder: "..", a
// separator or a control character (a CR of a CRLF file) would put the
// logs and data elsewhere or give names nobody can type.
const std::string& CheckedProductFolderName(const std::string& name, const char* what) {
    // An empty name means no folder of its own (Join leaves it out).
    bool plain = name != "." && name != "..";
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) plain = false;
    }
    if (!plain) {
        ThrowException101(MessageStream() << "The branding " << what << " \"" << name
                                          << "\" is not a single plain folder name.");
    }
    return name;
}

}  // namespace

std::string GetCompanyName(const BrandingLookup& branding) {
    const std::optional<std::string> folder = branding(kCompanyFolderParameter);
    if (folder && !folder->empty()) return CheckedProductFolderName(*folder, "company folder name");
    return CheckedProductFolderName(branding(kCompanyNameParameter).value_or("UnknownCompany"), "company name");
}

std::string GetProductName(const BrandingLookup& branding) {
    return CheckedProductFolderName(branding(kProductNameParameter).value_or("UnknownProduct"), "product name");
}

std::string ComposeDataFolder(const std::string& base) {
    return ComposeDataFolder(base, ReadDefaultBrandingParameter);
}

std::string ComposeDataFolder(const std::string& base, const BrandingLookup& branding) {
    return Join(Join(base, GetCompanyName(branding)), GetProductName(branding));
}

std::string GetCommonAppDataFolder() {
    const std::string folder = platform::CommonApplicationDataFolder();
    // Folder names outside 7-bit ASCII are kept off every path the program
    // builds, as with the temporary folder: the root's ProgramData instead.
    if (HasNonAsciiCharacters(folder)) return Join("/", "ProgramData");
    return folder;
}

std::string GetDataFolder() { return ComposeDataFolder(GetCommonAppDataFolder()); }

std::string GetProgramFilePath() { return platform::ExecutablePath(); }

std::string GetProgramFolderPath() { return platform::ProgramFolder(); }

std::string GetSpecialFolder(int kind) {
    switch (kind) {
    case ProgramFolder: return GetProgramFolderPath();
    case DataFolder: return GetDataFolder();
    default:
        QUINDLE_ASSERT_TEXT("!\"Unknown special directory location\"");
        return std::string();
    }
}

std::string GetLogsFolderPath() { return Join(GetDataFolder(), "logs"); }

bool ToLongPathName(const std::string& path, std::string& result, std::string& errorText) {
    result.clear();
    errorText.clear();
    int error = 0;
    if (platform::ResolveExistingPath(path, result, error)) return true;
    errorText = std::system_category().message(error);
    return false;
}

bool ToShortPathName(const std::string& path, std::string& result, std::string& errorText) {
    return ToLongPathName(path, result, errorText);
}

std::string GetTemporaryFolderPath(bool shortForm) {
    auto convert = [shortForm](const std::string& path, std::string& result, std::string& error) {
        return shortForm ? ToShortPathName(path, result, error) : ToLongPathName(path, result, error);
    };
    const platform::TemporaryPathSource source = platform::FindTemporaryPath();
    const std::string& temporary = source.path;
    std::string result;
    std::string errorText;
    if (!temporary.empty() && !convert(temporary, result, errorText)) {
        if (source.variable.empty()) {
            LogRecordStart(LogLevel::Warning)
                << "The default temporary path " << temporary << " is incorrect: " << errorText;
        } else {
            // The variable that was read, not the ones that were not set.
            LogRecordStart(LogLevel::Warning)
                << "Path in " << source.variable << " variable is incorrect: " << errorText
                << "Trying to use \";\" symbol as separator and parse " << source.variable << " by parts...";
            size_t start = 0;
            while (start <= temporary.size()) {
                size_t end = temporary.find(';', start);
                if (end == std::string::npos) end = temporary.size();
                const std::string part = temporary.substr(start, end - start);
                std::string partError;
                if (!part.empty() && convert(part, result, partError)) break;
                result.clear();
                start = end + 1;
            }
        }
    }
    // A folder whose name holds a character outside 7-bit ASCII is not used
    // either. The resolved name is the one tested, so a plain-named link to
    // such a folder counts too.
    if (result.empty() || HasNonAsciiCharacters(result)) {
        const std::string suspect =
            source.variable.empty() ? "default temporary path " + temporary : source.variable + " variable";
        LogRecordStart(LogLevel::Warning)
            << "Problem encountered during processing of TEMP path. Possible wrong " << suspect
            << ". Using application's program data as temp folder.";
        result = Join(GetDataFolder(), "Temp");
    }
    return result;
}

bool HasNonAsciiCharacters(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return true;
    }
    return false;
}
