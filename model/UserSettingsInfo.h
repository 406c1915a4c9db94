#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/RecordBasics.h"

namespace UserViewType {
enum Enum : int32_t { Undefined = 0, Predefined = 1, Custom = 2 };
}  // namespace UserViewType

namespace UserViewMode {
enum Enum : int32_t { Undefined = 0, Compact = 1, Standard = 2 };
}  // namespace UserViewMode

namespace SortOrder {
enum Enum : int32_t { Undefined = 0, Ascending = 1, Descending = 2 };
}  // namespace SortOrder

struct SortColumn {
    // The column sorted by.
    std::string Name;
    SortOrder::Enum SortOrder = SortOrder::Undefined;

    friend bool operator==(const SortColumn&, const SortColumn&) = default;
};

// What a user's statistics view shows.
struct UserSettingsView {
    OptionalValue<std::vector<SortColumn>> SortColumns;
    // Short codes of the statistics fields shown.
    OptionalValue<std::vector<std::string>> Columns;
    OptionalValue<std::string> StatisticsFilter;
    OptionalValue<std::string> NormalStatisticsFilter;
    OptionalValue<int32_t> RecordCount;
    OptionalValue<int32_t> PartnerId;
    OptionalValue<UserViewMode::Enum> Mode;

    // Ten standard columns, 40 records, standard mode; nothing else specified.
    static UserSettingsView MakeDefault();

    // Copies the members the source specifies; lists are copied whole.
    void ApplySpecified(const UserSettingsView& source);

    friend bool operator==(const UserSettingsView&, const UserSettingsView&) = default;
};

// The name the older stored form of user settings gets.
extern const char kDefaultUserViewName[];

// A user's named statistics view.
struct UserSettingsInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<int32_t> UserId;
    NameText Name;
    OptionalValue<UserViewType::Enum> Type;
    OptionalValue<bool> Current;
    OptionalValue<UserSettingsView> View;

    // Copies UserId, Name, Type and Current where the source specifies them
    // (never Id); a specified source View is merged onto this View, which
    // starts from the default view when it was absent.
    void ApplySpecified(const UserSettingsInfo& source);

    friend bool operator==(const UserSettingsInfo&, const UserSettingsInfo&) = default;
};

// Which settings record is current for a user; -1 means none.
struct CurrentUserSettingsInfo {
    int32_t UserId = -1;
    int32_t UserSettingsId = -1;

    friend bool operator==(const CurrentUserSettingsInfo&, const CurrentUserSettingsInfo&) = default;
};
