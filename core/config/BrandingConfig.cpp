#include "core/config/BrandingConfig.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/config/KeyMaterial.h"
#include "core/logging/AssertionHook.h"
#include "platform/BoundedFileRead.h"
#include "platform/ProgramFolder.h"

namespace {

// Built-in initial key of the descrambling (overridable as key material).
const unsigned char kDefaultInitialKey = 0xA5;

using ParameterValues = std::map<int32_t, std::string>;

std::mutex& ReadMutex() {
    static std::mutex mutex;
    return mutex;
}

// Makes a path's check, insert and first reading one step, so that no
// caller sees a half-read file.
std::mutex& LoadMutex() {
    static std::mutex mutex;
    return mutex;
}

// Guards gs_fileConfig; never held while a file is read.
std::mutex g_tableMutex;
std::map<std::string, ParameterValues> gs_fileConfig;
// Why a branding file that exists could not be read, by path.
std::map<std::string, std::string> gs_loadFailures;

// A branding file is a few KiB; more is no branding file.
constexpr uint64_t kMaxBrandingFileSize = 1024 * 1024;

bool BrandingFileIsThere(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

class UnknownParameterException : public Exception {
public:
    explicit UnknownParameterException(int32_t number)
        : Exception("Unknown branding parameter #" + std::to_string(number), 105) {}
};

bool IsKnownNumber(int32_t number) {
    return number >= 1 && number <= static_cast<int32_t>(GetBrandingParameterNames().size());
}

bool IsExecutableNameParameter(int32_t number) {
    return number == 34 || number == 36 || number == 37 || number == 41 || number == 42 ||
           number == 43;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

[[noreturn]] void ThrowFileError(const char* what, const std::string& path) {
    ThrowException101(MessageStream() << "Branding file " << what << " (" << path << ")");
}

}  // namespace

const std::vector<std::pair<int32_t, std::string>>& GetBrandingParameterNames() {
    static const std::vector<std::pair<int32_t, std::string>> names = [] {
        const char* const fileNames[] = {
            "p001",  "p002",  "p003",  "p005",  "p006",  "p007",  "p008",  "p009",  "p010",  "p011",
            "p033",  "p016",  "p012",  "p013",  "p017",  "p018",  "p019",  "p014",  "p020",  "p021",
            "p022",  "p023",  "p024",  "p025",  "p026",  "p027",  "p028",  "p029",  "p030",  "p031",
            "p032",  "p034",  "p004",  "p100",  "p101",  "p200",  "p300",  "p301",  "p302",  "p303",
            "p400",  "p600",  "p500",  "p015",  "p700",  "p800",  "p801",  "p900",  "p901",  "p902",
            "p903",  "p1000", "p1001", "p601",  "p602",  "p603",  "p1200", "p1201", "p1202", "p1210",
            "p1211", "p1212", "p1213", "p604",  "p605",  "p606",  "p1400", "p1500", "p1600"};
        std::vector<std::pair<int32_t, std::string>> table;
        int32_t number = 1;
        for (const char* name : fileNames) {
            table.emplace_back(number++, name);
        }
        return table;
    }();
    return names;
}

namespace BrandingConfig {

std::string Descramble(const std::string& data, unsigned char initialKey) {
    std::string plain(data.size(), '\0');
    unsigned char key = initialKey;
    for (size_t i = 0; i < data.size(); ++i) {
        const unsigned char p = static_cast<unsigned char>(data[i]) ^ key;
        plain[i] = static_cast<char>(p);
        key = static_cast<unsigned char>(key ^ static_cast<unsigned char>(~p));
    }
    return plain;
}

std::string Scramble(const std::string& plain, unsigned char initialKey) {
    std::string data(plain.size(), '\0');
    unsigned char key = initialKey;
    for (size_t i = 0; i < plain.size(); ++i) {
        const unsigned char p = static_cast<unsigned char>(plain[i]);
        data[i] = static_cast<char>(p ^ key);
        key = static_cast<unsigned char>(key ^ static_cast<unsigned char>(~p));
    }
    return data;
}

unsigned char GetInitialKey() {
    const std::string bytes =
        GetKeyMaterial(kBrandingInitialKeyName, 1, std::string(1, static_cast<char>(kDefaultInitialKey)));
    return static_cast<unsigned char>(bytes[0]);
}

std::string GetDefaultBrandingFilePath() {
    // The program folder's file; the data-folder helpers will offer the same.
    static const std::string path = [] {
        std::string folder = platform::ProgramFolder();
        if (!folder.empty() && folder.back() != '/') {
            folder += '/';
        }
        return folder + kBrandingFileName;
    }();
    return path;
}

std::string Load(const std::string& path, int32_t mode) {
    const std::string resolved = path.empty() ? GetDefaultBrandingFilePath() : path;
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> loadLock(LoadMutex());
        {
            std::lock_guard<std::mutex> lock(g_tableMutex);
            if (!gs_fileConfig.emplace(resolved, ParameterValues()).second) {
                return resolved;
            }
        }
        try {
            ReadFile(resolved);
        } catch (const std::exception& e) {
            if (BrandingFileIsThere(resolved)) {
                std::lock_guard<std::mutex> lock(g_tableMutex);
                gs_loadFailures[resolved] = e.what();
            }
            if (mode == kLoadQuietly) {
                return resolved;
            }
            if (mode == kLoadOrThrow) {
                Forget(resolved);
            }
            failure = std::current_exception();
        }
    }
    // Reported outside the lock: the hook may log, and finding the logs
    // folder reads the default branding file.
    if (failure) {
        QUINDLE_ASSERT_TEXT("!\"Unable to load branding config\"");
        if (mode == kLoadOrThrow) {
            std::rethrow_exception(failure);
        }
    }
    return resolved;
}

void ReadFile(const std::string& path) {
    std::lock_guard<std::mutex> readLock(ReadMutex());
    std::string data;
    const platform::BoundedFileRead read = platform::ReadRegularFile(path, kMaxBrandingFileSize, data);
    if (read.outcome == platform::BoundedFileRead::Outcome::Missing ||
        read.outcome == platform::BoundedFileRead::Outcome::Failed) {
        ThrowFileError("open error", path);
    }
    if (!read.Succeeded()) {
        ThrowException101(MessageStream() << "Branding file read error (" << path
                                          << "): " << read.Describe(kMaxBrandingFileSize));
    }
    if (data.empty()) {
        ThrowFileError("size error", path);
    }
    const std::string plain = Descramble(data, GetInitialKey());
    const auto& names = GetBrandingParameterNames();
    size_t start = 0;
    while (start < plain.size()) {
        size_t end = plain.find('\n', start);
        if (end == std::string::npos) {
            end = plain.size();
        }
        // A file saved with Windows line ends: the carriage return belongs to
        // the line end, never to the value (an address or a credential).
        const size_t length = end - start - (end > start && plain[end - 1] == '\r' ? 1 : 0);
        const std::string line = plain.substr(start, length);
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            ThrowException101(MessageStream() << "Bad branding file format (" << path << ")");
        }
        // A name that is none of the parameters' (whatever its bytes) is
        // passed over: one damaged line must not cost the file's other values.
        const std::string name = line.substr(0, equals);
        const auto match = std::find_if(names.begin(), names.end(),
                                        [&name](const auto& entry) { return entry.second == name; });
        if (match != names.end()) {
            Store(path, match->first, line.substr(equals + 1));
        }
    }
}

void Store(const std::string& path, int32_t number, const std::string& value) {
    if (!IsKnownNumber(number)) {
        throw UnknownParameterException(number);
    }
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const auto configIt = gs_fileConfig.find(path);
    if (!QUINDLE_ASSERT(configIt != gs_fileConfig.end())) {
        return;
    }
    configIt->second[number] = value;
}

bool Lookup(const std::string& path, int32_t number, std::string& value) {
    if (!IsKnownNumber(number)) {
        throw UnknownParameterException(number);
    }
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        const auto configIt = gs_fileConfig.find(path);
        if (!QUINDLE_ASSERT(configIt != gs_fileConfig.end())) {
            return false;
        }
        const auto valueIt = configIt->second.find(number);
        if (valueIt == configIt->second.end()) {
            return false;
        }
        value = valueIt->second;
    }
    if (IsExecutableNameParameter(number) && !EndsWith(value, ".exe")) {
        value += ".exe";
    }
    return true;
}

std::string GetParameter(const std::string& path, int32_t number) {
    return GetParameterOr(path, number, number == 23 ? "manserv" : "");
}

std::string GetParameterOr(const std::string& path, int32_t number, const std::string& defaultValue) {
    std::string value;
    return Lookup(path, number, value) ? value : defaultValue;
}

size_t Forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    gs_loadFailures.erase(path);
    return gs_fileConfig.erase(path);
}

std::string GetLoadFailure(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const auto found = gs_loadFailures.find(path);
    return found == gs_loadFailures.end() ? std::string() : found->second;
}

}  // namespace BrandingConfig
