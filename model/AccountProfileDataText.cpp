#include "model/AccountProfileData.h"
#include "model/RecordPrinter.h"

std::ostream& operator<<(std::ostream& stream, const LocalMirraneSettings& settings) {
    RecordPrinter(stream, "LocalMirraneSettings")
        .Field("LocalMirraneMode", settings.LocalMirraneMode)
        .Field("Location", settings.Location)
        .Field("UserName", settings.UserName)
        .Secret("Password", settings.Password);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const AccountProfileData& data) {
    RecordPrinter printer(stream, "AccountProfileData");
    printer.Field("TemporaryFolderPath", data.TemporaryFolderPath)
        .Field("Language", data.Language)
        .Field("LocalMirraneSettings", data.LocalMirraneSettings)
        .Field("AutomaticSelection", data.AutomaticSelection)
        .Field("AutoUpdatePolicy", data.AutoUpdatePolicy);
    if (data.BackupSchedule.IsPresent()) {
        printer.Field("BackupScheduleItems", data.BackupSchedule.Value().size());
    }
    if (data.BackupDataSourceSettings.IsPresent()) {
        printer.Field("BackupDataSourceSettings", data.BackupDataSourceSettings.Value().size());
    }
    return stream;
}
