#include "core/config/BrandingFolderNames.h"

std::optional<std::string> ReadDefaultBrandingParameter(int /*number*/) { return std::nullopt; }
