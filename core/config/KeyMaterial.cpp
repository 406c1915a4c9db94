#include "core/config/KeyMaterial.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "base/Exception.h"
#include "core/util/HexUtil.h"
#include "core/util/TextUtilities.h"
#include "platform/BoundedFileRead.h"
#include "platform/ProgramFolder.h"

namespace {

struct KeyMaterialState {
    std::mutex mutex;
    std::string configuredPath;
    // Upper-cased key name -> value text, for the path last read.
    std::optional<std::map<std::string, std::string>> values;
    std::string valuesPath;
};

KeyMaterialState& State() {
    static KeyMaterialState state;
    return state;
}

std::string DefaultPath() {
    return (std::filesystem::path(platform::ProgramFolder()) / "secure_config.ini").string();
}

constexpr uint64_t kMaxKeyMaterialFileSize = 8 * 1024 * 1024;

[[noreturn]] void ThrowMalformed(const std::string& path, const std::string& what) {
    ThrowException101(MessageStream() << "Invalid key material in section [" << kKeyMaterialSection
                                      << "] of \"" << path << "\": " << what);
}

// Only what this section needs of the INI syntax: "[section]", "key=value",
// comments starting with ';' or '#', LF or CRLF line ends. Names ignore
// letter case; blanks around names and values are dropped.
std::map<std::string, std::string> ReadSection(const std::string& path) {
    std::map<std::string, std::string> values;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (error) ThrowMalformed(path, "cannot check the file: " + error.message());
        return values;
    }
    // Never blocks on a FIFO nor reads a device without end.
    std::string content;
    const platform::BoundedFileRead read = platform::ReadRegularFile(path, kMaxKeyMaterialFileSize, content);
    if (!read.Succeeded()) {
        ThrowMalformed(path, "the file cannot be read: " + read.Describe(kMaxKeyMaterialFileSize));
    }
    std::istringstream file(content);
    const std::string blanks = " \t\r\n";
    bool inSection = false;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        const std::string text = Trim(line, blanks);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        if (text[0] == '[') {
            const size_t close = text.find(']');
            const std::string name = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1), blanks);
            inSection = CompareStrings(name, kKeyMaterialSection, 1) == 0;
            continue;
        }
        if (!inSection) continue;
        std::string name, value;
        if (!SplitKeyValue(text, name, value)) {
            ThrowMalformed(path, "line " + std::to_string(lineNumber) + " has no \"=\"");
        }
        name = ToUpperCopy(Trim(name, blanks));
        if (!values.emplace(name, Trim(value, blanks)).second) {
            ThrowMalformed(path, "key '" + Trim(line.substr(0, line.find('=')), blanks) + "' is given twice");
        }
    }
    return values;
}

}  // namespace

std::string GetKeyMaterial(const std::string& name, size_t requiredLength,
                           const std::string& builtInDefault) {
    KeyMaterialState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const std::string path = state.configuredPath.empty() ? DefaultPath() : state.configuredPath;
    if (!state.values || state.valuesPath != path) {
        state.values = ReadSection(path);
        state.valuesPath = path;
    }
    const auto found = state.values->find(ToUpperCopy(name));
    if (found == state.values->end()) return builtInDefault;

    const std::string& hex = found->second;
    if (hex.empty() || hex.size() % 2 != 0 || !HexUtil::IsHexString(hex)) {
        ThrowMalformed(path, "the value of '" + name + "' is not an even number of hexadecimal digits");
    }
    const std::string bytes = HexUtil::HexToBinary(hex);
    if (requiredLength != 0 && bytes.size() != requiredLength) {
        ThrowMalformed(path, "the value of '" + name + "' must have " + std::to_string(requiredLength * 2) +
                                 " hexadecimal digits (" + std::to_string(requiredLength) + " bytes), not " +
                                 std::to_string(hex.size()));
    }
    return bytes;
}

void SetKeyMaterialFile(const std::string& path) {
    KeyMaterialState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.configuredPath = path;
    state.values.reset();
}

std::string GetKeyMaterialFile() {
    KeyMaterialState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.configuredPath.empty() ? DefaultPath() : state.configuredPath;
}
