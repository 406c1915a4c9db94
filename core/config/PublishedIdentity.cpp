#include "core/config/PublishedIdentity.h"

#include <mutex>

namespace {

std::mutex g_textsMutex;
std::string g_programNameText;
BrandingIdentityPair g_brandingIdentityPair;

}  // namespace

void SetProgramNameText(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_textsMutex);
    g_programNameText = text;
}

std::string GetProgramNameText() {
    std::lock_guard<std::mutex> lock(g_textsMutex);
    return g_programNameText;
}

void PublishBrandingIdentityPair(const BrandingIdentityPair& pair) {
    std::lock_guard<std::mutex> lock(g_textsMutex);
    g_brandingIdentityPair = pair;
}

BrandingIdentityPair GetPublishedBrandingIdentityPair() {
    std::lock_guard<std::mutex> lock(g_textsMutex);
    return g_brandingIdentityPair;
}
