#include "model/StatisticsEnumerations.h"

#include "core/logging/AssertionHook.h"
#include "model/EnumText.h"

namespace {

const EnumText<int32_t>& FeatureGroupTexts() {
    static const EnumText<int32_t> texts = {
        {FeatureGroup::None, ""},
        {FeatureGroup::BackupPlugins, "BackupPlugins"},
        {FeatureGroup::ClientPlatform, "ClientPlatform"},
        {FeatureGroup::LimitedToOs, "ClientPlatform/LimitedToOs"},
        {FeatureGroup::LimitedToWindowsOs, "ClientPlatform/LimitedToOs/Windows"},
        {FeatureGroup::Gui, "Gui"},
        {FeatureGroup::HistoryLimits, "HistoryLimits"},
        {FeatureGroup::HistoryLimitsPerPlugin, "HistoryLimits/PerPlugin"},
        {FeatureGroup::Performance, "Performance"},
        {FeatureGroup::Security, "Security"},
        {FeatureGroup::Selection, "Selection"},
        {FeatureGroup::VMware, "VMware"},
    };
    return texts;
}

const EnumText<int32_t>& StatisticsFieldTypeTexts() {
    static const EnumText<int32_t> texts = {
        {StatisticsFieldType::Undefined, "Undefined"}, {StatisticsFieldType::String, "String"},
        {StatisticsFieldType::IntNumber, "IntNumber"}, {StatisticsFieldType::Time, "Time"},
        {StatisticsFieldType::RealNumber, "RealNumber"}, {StatisticsFieldType::Size, "Size"},
        {StatisticsFieldType::Status, "Status"},       {StatisticsFieldType::Bitmask, "Bitmask"},
        {StatisticsFieldType::ColorBar, "ColorBar"},
    };
    return texts;
}

const EnumText<int32_t>& StatisticsTypeTexts() {
    static const EnumText<int32_t> texts = {
        {StatisticsType::Undefined, "Undefined"},
        {StatisticsType::Backup, "Backup"},
        {StatisticsType::Restore, "Restore"},
    };
    return texts;
}

const EnumText<int32_t>& BlockTypeTexts() {
    static const EnumText<int32_t> texts = {
        {BlockType::Undefined, "Undefined"},
        {BlockType::NonBlockable, "NonBlockable"},
        {BlockType::FirstVersion, "FirstVersion"},
        {BlockType::GeneralPurpose, "GeneralPurpose"},
        {BlockType::GeneralPurposeSnip, "GeneralPurposeSnip"},
        {BlockType::NonBlockableSnip, "NonBlockableSnip"},
        {BlockType::Patch, "Patch"},
        {BlockType::NoContent, "NoContent"},
    };
    return texts;
}

const EnumText<int32_t>& SessionTypeTexts() {
    static const EnumText<int32_t> texts = {
        {SessionType::Undefined, "Undefined"},
        {SessionType::Backup, "Backup"},
        {SessionType::Restore, "Restore"},
        {SessionType::ContinuousDataProtection, "Continuous data protection"},
        {SessionType::Cleaning, "Cleaning"},
        {SessionType::ConsistencyCheck, "Consistency check"},
        {SessionType::Scanning, "Scanning"},
        {SessionType::StandbyImageBackup, "Standby Image Backup"},
    };
    return texts;
}

const EnumText<int32_t>& SessionStateTexts() {
    static const EnumText<int32_t> texts = {
        {SessionState::Undefined, "Undefined"},
        {SessionState::InProcess, "InProcess"},
        {SessionState::Failed, "Failed"},
        {SessionState::Aborted, "Aborted"},
        {SessionState::Limited, "Limited"},
        {SessionState::Completed, "Completed"},
        {SessionState::Interrupted, "Interrupted"},
        {SessionState::NotStarted, "NotStarted"},
        {SessionState::CompletedWithErrors, "CompletedWithErrors"},
        {SessionState::InProcessWithFaults, "InProcessWithFaults"},
        {SessionState::OverQuota, "OverQuota"},
        {SessionState::NoSelection, "NoSelection"},
        {SessionState::Restarted, "Restarted"},
        {SessionState::Blocked, "Blocked"},
        {SessionState::SkippedObsolete, "Skipped_Obsolete"},
        // Read only: the text of Limited stays "Limited".
        {SessionState::Limited, "Skipped"},
    };
    return texts;
}

}  // namespace

std::string FeatureGroupToString(int32_t group) {
    if (const auto text = FeatureGroupTexts().FindText(group)) {
        return std::string(*text);
    }
    QUINDLE_ASSERT_TEXT("!\"Unknown feature group\"");
    return std::string();
}

FeatureGroup::Enum FeatureGroupFromString(const std::string& text) {
    return static_cast<FeatureGroup::Enum>(
        FeatureGroupTexts().FromText(text, FeatureGroup::None, "!\"Unknown feature group\""));
}

std::string SpecialNumberToString(int32_t number) {
    if (number != SpecialNumber::Unlimited) {
        QUINDLE_ASSERT_TEXT("!\"Unknown special number\"");
        return "Undefined";
    }
    return "-1";
}

std::string StatisticsFieldTypeToString(int32_t type) {
    return StatisticsFieldTypeTexts().ToText(type, "!\"Unknown statistics field type\"");
}

std::string StatisticsTypeToString(int32_t type) {
    return StatisticsTypeTexts().ToText(type, "!\"Unknown statistics type\"");
}

std::string BlockTypeToString(int32_t type) {
    if (const auto text = BlockTypeTexts().FindText(type)) {
        return std::string(*text);
    }
    QUINDLE_ASSERT_TEXT("!\"Block type name is not defined!\"");
    return "Unknown";
}

std::string SessionTypeToString(int32_t type) {
    return SessionTypeTexts().ToText(type, "!\"Undefined session type\"");
}

SessionType::Enum SessionTypeFromString(const std::string& text) {
    return static_cast<SessionType::Enum>(
        SessionTypeTexts().FromText(text, SessionType::Undefined, "!\"Undefined session type\""));
}

std::string SessionStateToString(int32_t state) {
    return SessionStateTexts().ToText(state, "!\"Undefined session state\"");
}

SessionState::Enum SessionStateFromString(const std::string& text) {
    return static_cast<SessionState::Enum>(SessionStateTexts().FromText(
        text, SessionState::Undefined, "!\"Undefined session state\""));
}
