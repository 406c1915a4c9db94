#include "commands/cloud/CloudSessionSupport.h"

#include "model/VisaInfo.h"

namespace CloudSessionSupport {

int32_t CurrentPartnerId(ISoapManagementServiceSession& session) {
    return ParseVisa(session.GetCurrentVisa()).PartnerId;
}

std::string PrintableName(const NameText& name) {
    if (!name.IsPresent() || !name.Value().IsSpecified()) return "OptionalNonEmptyString is not specified";
    return name.Value().Get();
}

}  // namespace CloudSessionSupport
