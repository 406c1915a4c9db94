#include "core/config/ProductVersion.h"

namespace {

constexpr int32_t kMajor = 17;
constexpr int32_t kMinor = 5;
constexpr int32_t kPrivate = 1;
constexpr const char* kBuildTag = "#0000000000-1";
// The platform text peers expect from this program's installations.
constexpr const char* kPlatformName = "Win-x64";

}  // namespace

std::string GetProductVersion(bool withBuildTag) {
    std::string text = GetProductVersionRecord().ToString();
    if (withBuildTag) {
        text += " (";
        text += kBuildTag;
        text += ")";
    }
    return text;
}

int32_t GetProductVersionMajor() { return kMajor; }
int32_t GetProductVersionMinor() { return kMinor; }
int32_t GetProductVersionPrivate() { return kPrivate; }
std::string GetPlatformName() { return kPlatformName; }

Version GetProductVersionRecord() { return Version(kPlatformName, kMajor, kMinor, 0, kPrivate); }
