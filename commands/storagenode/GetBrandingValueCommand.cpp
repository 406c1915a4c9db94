#include "commands/storagenode/GetBrandingValueCommand.h"

#include <cstdint>
#include <iostream>
#include <map>

#include "core/config/BrandingConfig.h"
#include "core/util/TextUtilities.h"

GetBrandingValueCommand::GetBrandingValueCommand() {
    CommandLine::AddStringArgument(m_arguments, "key", &GetBrandingValueCommandArguments::key)
        .ValueName("<STRING>");
}

std::string GetBrandingValueCommand::Description(bool) const {
    return "Get branding config value.";
}

namespace {

// Key names, compared in upper case.
const std::map<std::string, int32_t>& KeyTable() {
    static const std::map<std::string, int32_t> table = {{ToUpperCopy("DnsResolverList"), 28}};
    return table;
}

}  // namespace

void GetBrandingValueCommand::Execute(bool, const GetBrandingValueCommandArguments& record) {
    const auto row = KeyTable().find(ToUpperCopy(record.key));
    if (row == KeyTable().end()) {
        return;
    }
    const std::string path = BrandingConfig::Load("", BrandingConfig::kLoadQuietly);
    std::cout << BrandingConfig::GetParameter(path, row->second) << std::endl;
}
