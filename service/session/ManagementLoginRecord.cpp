/*
 * Keeps one login record per process and fills it in lazily from the branding file.
 * GetManagementLoginRecord fills whichever of the three connection fields are still unspecified,
 * keeps them in the record and hands back a copy. SetManagementLoginRecord overwrites the whole
 * record.
 */
#include "service/session/ManagementLoginRecord.h"

#include "core/config/BrandingConfig.h"
#include "core/util/Scrambler.h"

namespace {

ManagementLoginRecord& ProcessLoginRecord() {
    // A function-local static, built on the first call of either function.
    static ManagementLoginRecord record;
    return record;
}

constexpr int32_t kBrandingServerAddress = 8;
constexpr int32_t kBrandingHttpUser = 9;
constexpr int32_t kBrandingHttpPassword = 10;

}  // namespace

ManagementLoginRecord GetManagementLoginRecord() {
    ManagementLoginRecord& record = ProcessLoginRecord();
    // With all three fields specified, the branding file is not read at all.
    if (record.serverAddress.IsPresent() && record.httpUser.IsPresent() && record.httpPassword.IsPresent()) {
        return record;
    }
    const std::string brandingFile = BrandingConfig::Load(std::string(), BrandingConfig::kLoadOrThrow);
    if (!record.serverAddress.IsPresent()) {
        record.serverAddress = BrandingConfig::GetParameter(brandingFile, kBrandingServerAddress);
    }
    if (!record.httpUser.IsPresent()) {
        record.httpUser = UnscrambleValue(BrandingConfig::GetParameter(brandingFile, kBrandingHttpUser), nullptr);
    }
    if (!record.httpPassword.IsPresent()) {
        record.httpPassword =
            UnscrambleValue(BrandingConfig::GetParameter(brandingFile, kBrandingHttpPassword), nullptr);
    }
    // A copy, so changes the caller makes never reach the process-wide record.
    return record;
}

void SetManagementLoginRecord(const ManagementLoginRecord& record) { ProcessLoginRecord() = record; }
