#pragma once

#include <array>
#include <string>
#include <vector>

// Fixed values of the cloud-database commands, defined once for every
// command that reads them.

// "cloud.sql.migration": default of each of its five database URIs (an
// in-memory SQLite database).
inline const std::string DefaultDatabaseUri = "sqlite://";

// "tables.normalize": the accepted values of "case", compared exactly.
inline const std::string NormalizeCaseAccountsCount = "sn_accounts_count";
inline const std::string NormalizeCaseUserSettings = "user_settings";

// The current-settings table that "tables.normalize" builds for the case
// "user_settings".
inline const std::string CurrentUserSettingsTableName = "current_user_settings";
// The source table of "cloud.contact-persons.migrate".
inline const std::string ContactPersonTableName = "contact_person";

// Key field and the user table's key tag of the older table definitions
// that "tables.downgrade" converts whole tables to.
inline const std::string KeyFieldName = "Id";
inline const std::string KeyTagName = "Id_tag";

// One stage of "tables.downgrade" and the tables it works on.
struct DowngradeStage {
    std::string name;
    std::vector<std::string> tables;
};

// The stages in registration (release) order.
inline const std::array<DowngradeStage, 22> DowngradeStages = {{
    {"13.5_to_13.3", {"partner"}},
    {"14.1_to_14.0", {"account_node", "account", "partner", "plugin_stat"}},
    {"15.0_to_14.2",
     {"account", "common_stat", "notification_rule", "plugin_stat", "product", "user"}},
    {"15.7_to_15.6", {"common_stat", "notification_rule"}},
    {"15.7_to_15.6_fix_common_stat_history", {"common_stat_history"}},
    {"15.11_to_15.10", {"user"}},
    {"16.2_to_15.12", {"user"}},
    {"16.3_to_16.2", {"partner"}},
    {"16.3_to_16.2_notif", {"notification_queue"}},
    {"16.4_to_16.3", {"storage"}},
    {"16.5_to_16.4", {"partner"}},
    {"16.5.1_to_16.5", {"user"}},
    {"16.8_to_16.5.1", {"location"}},
    {"16.9_to_16.8", {"account", "common_stat"}},
    {"16.10_to_16.9", {"common_stat"}},
    {"17.0_to_16.10", {"storage_node"}},
    {"17.5_to_17.4", {"common_stat"}},
    {"17.5.1_to_17.5", {"user"}},
    {"17.6.0_to_17.5.1", {"current_user_settings", "user_settings"}},
    {"17.7_to_17.6", {"common_stat"}},
    {"17.8_to_17.7", {"view_delivery"}},
    {"17.9_to_17.8", {"cw_partner"}},
}};
