#include "model/StatisticsEnumerations.h"

#include <array>

#include "core/logging/AssertionHook.h"

namespace {

constexpr std::array<const char*, 12> FeatureGroupTexts = {
    "",
    "BackupPlugins",
    "ClientPlatform",
    "ClientPlatform/LimitedToOs",
    "ClientPlatform/LimitedToOs/Windows",
    "Gui",
    "HistoryLimits",
    "HistoryLimits/PerPlugin",
    "Performance",
    "Security",
    "Selection",
    "VMware",
};

constexpr std::array<const char*, 9> StatisticsFieldTypeTexts = {
    "Undefined", "String", "IntNumber", "Time", "RealNumber",
    "Size",      "Status", "Bitmask",   "ColorBar",
};

constexpr std::array<const char*, 3> StatisticsTypeTexts = {"Undefined", "Backup", "Restore"};

constexpr std::array<const char*, 8> BlockTypeTexts = {
    "Undefined",          "NonBlockable",     "FirstVersion", "GeneralPurpose",
    "GeneralPurposeSnip", "NonBlockableSnip", "Patch",        "NoContent",
};

constexpr std::array<const char*, 8> SessionTypeTexts = {
    "Undefined",         "Backup",   "Restore",
    "Continuous data protection", "Cleaning", "Consistency check",
    "Scanning",          "Standby Image Backup",
};

constexpr std::array<const char*, 15> SessionStateTexts = {
    "Undefined",   "InProcess",           "Failed",
    "Aborted",     "Limited",             "Completed",
    "Interrupted", "NotStarted",          "CompletedWithErrors",
    "InProcessWithFaults", "OverQuota",   "NoSelection",
    "Restarted",   "Blocked",             "Skipped_Obsolete",
};

template <size_t N>
bool InTable(const std::array<const char*, N>&, int32_t value) {
    return value >= 0 && static_cast<size_t>(value) < N;
}

// Position of an exact text in a table, or -1.
template <size_t N>
int32_t FindText(const std::array<const char*, N>& texts, const std::string& text) {
    for (size_t i = 0; i < N; ++i) {
        if (text == texts[i]) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

}  // namespace

std::string FeatureGroupToString(int32_t group) {
    if (!InTable(FeatureGroupTexts, group)) {
        QUINDLE_ASSERT_TEXT("!\"Unknown feature group\"");
        return std::string();
    }
    return FeatureGroupTexts[static_cast<size_t>(group)];
}

FeatureGroup::Enum FeatureGroupFromString(const std::string& text) {
    const int32_t found = FindText(FeatureGroupTexts, text);
    if (found < 0) {
        QUINDLE_ASSERT_TEXT("!\"Unknown feature group\"");
        return FeatureGroup::None;
    }
    return static_cast<FeatureGroup::Enum>(found);
}

std::string SpecialNumberToString(int32_t number) {
    if (number != SpecialNumber::Unlimited) {
        QUINDLE_ASSERT_TEXT("!\"Unknown special number\"");
        return "Undefined";
    }
    return "-1";
}

std::string StatisticsFieldTypeToString(int32_t type) {
    if (!InTable(StatisticsFieldTypeTexts, type)) {
        QUINDLE_ASSERT_TEXT("!\"Unknown statistics field type\"");
        return "Undefined";
    }
    return StatisticsFieldTypeTexts[static_cast<size_t>(type)];
}

std::string StatisticsTypeToString(int32_t type) {
    if (!InTable(StatisticsTypeTexts, type)) {
        QUINDLE_ASSERT_TEXT("!\"Unknown statistics type\"");
        return "Undefined";
    }
    return StatisticsTypeTexts[static_cast<size_t>(type)];
}

std::string BlockTypeToString(int32_t type) {
    if (!InTable(BlockTypeTexts, type)) {
        QUINDLE_ASSERT_TEXT("!\"Block type name is not defined!\"");
        return "Unknown";
    }
    return BlockTypeTexts[static_cast<size_t>(type)];
}

std::string SessionTypeToString(int32_t type) {
    if (!InTable(SessionTypeTexts, type)) {
        QUINDLE_ASSERT_TEXT("!\"Undefined session type\"");
        return "Undefined";
    }
    return SessionTypeTexts[static_cast<size_t>(type)];
}

SessionType::Enum SessionTypeFromString(const std::string& text) {
    const int32_t found = FindText(SessionTypeTexts, text);
    if (found < 0) {
        QUINDLE_ASSERT_TEXT("!\"Undefined session type\"");
        return SessionType::Undefined;
    }
    return static_cast<SessionType::Enum>(found);
}

std::string SessionStateToString(int32_t state) {
    if (!InTable(SessionStateTexts, state)) {
        QUINDLE_ASSERT_TEXT("!\"Undefined session state\"");
        return "Undefined";
    }
    return SessionStateTexts[static_cast<size_t>(state)];
}

SessionState::Enum SessionStateFromString(const std::string& text) {
    if (text == "Skipped") {
        return SessionState::Limited;
    }
    const int32_t found = FindText(SessionStateTexts, text);
    if (found < 0) {
        QUINDLE_ASSERT_TEXT("!\"Undefined session state\"");
        return SessionState::Undefined;
    }
    return static_cast<SessionState::Enum>(found);
}
