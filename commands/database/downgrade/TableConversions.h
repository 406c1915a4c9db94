#pragma once

#include <string>

class ICodeBaseTable;
class TableStructure;
class TableStructureHistory;

// Downgrades that change the contents of tables, not only their layout.
namespace cloud {

// A folder of table copies that the engine may open and change, so the
// input folder is only ever read. Removed with its contents when dropped;
// when nothing was copied, folder is the input folder itself.
struct DowngradeWorkFolder {
    std::string folder;
    bool owned = false;
    DowngradeWorkFolder() = default;
    DowngradeWorkFolder(const DowngradeWorkFolder&) = delete;
    DowngradeWorkFolder& operator=(const DowngradeWorkFolder&) = delete;
    DowngradeWorkFolder(DowngradeWorkFolder&& other) noexcept;
    ~DowngradeWorkFolder();
};

// Copies product into a work folder inside the stage's downgrade folder
// and there replaces the newer backup-selection feature by the older one.
DowngradeWorkFolder DowngradeProductFeatures(const std::string& path, const std::string& stage);

// Folds user_settings and current_user_settings into the older
// user_settings of the downgrade folder, which is made anew on every run.
void DowngradeUserSettings(const std::string& stage, const std::string& path);

// Copies the table into the downgrade folder and converts the copy to its
// older structure through the table layer's conversion on open.
void DowngradeStorageNodeTable(const std::string& stage, const std::string& path);
void DowngradeUserTable(const std::string& stage, const std::string& path);
void DowngradeCwPartnerTable(const std::string& stage, const std::string& path);

// The older structures, built once.
const TableStructure& GetLegacyStorageNodeStructure();
const TableStructure& GetLegacyUserStructure();
const TableStructure& GetLegacyCwPartnerStructure();
const TableStructure& GetLegacyUserSettingsStructure();

// The newer structures registered as history of the older ones.
const TableStructureHistory& GetStorageNodeDowngradeHistory();
const TableStructureHistory& GetUserDowngradeHistory();
const TableStructureHistory& GetCwPartnerDowngradeHistory();

void ConvertStorageNodeRecord(ICodeBaseTable& from, ICodeBaseTable& to);
void ConvertUserRecord(ICodeBaseTable& from, ICodeBaseTable& to);
void ConvertCwPartnerRecord(ICodeBaseTable& from, ICodeBaseTable& to);

}  // namespace cloud
