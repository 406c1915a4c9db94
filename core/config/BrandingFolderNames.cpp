#include "core/config/BrandingFolderNames.h"

#include <exception>

#include "core/config/BrandingConfig.h"

std::optional<std::string> ReadDefaultBrandingParameter(int number) {
    // Called while the logs folder is worked out: it must neither log nor
    // throw, and a missing or damaged file keeps the default names.
    try {
        const std::string path = BrandingConfig::Load("", BrandingConfig::kLoadQuietly);
        std::string value;
        if (BrandingConfig::Lookup(path, number, value)) {
            return value;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}
