#include "model/AccountProfileData.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(AccountProfileDataTest, DefaultsAndZeroValues) {
    const AccountProfileData data;
    EXPECT_FALSE(data.TemporaryFolderPath.IsPresent());
    EXPECT_FALSE(data.Language.IsPresent());
    EXPECT_FALSE(data.BackupSchedule.IsPresent());
    EXPECT_FALSE(data.BackupDataSourceSettings.IsPresent());
    EXPECT_FALSE(data.LocalMirraneSettings.IsPresent());
    EXPECT_FALSE(data.BandwidthSettings.IsPresent());
    EXPECT_FALSE(data.AutomaticSelection.IsPresent());
    EXPECT_FALSE(data.AutoUpdatePolicy.IsPresent());
    EXPECT_FALSE(data.HighFrequentBackupSchedule.IsPresent());

    const WorkingHours hours;
    EXPECT_EQ(hours.StartTime.Numerator(), 0);
    EXPECT_EQ(hours.StartTime.Denominator(), 1);
    EXPECT_EQ(hours.EndTime.Denominator(), 1);
    EXPECT_TRUE(hours.Days.None());
    EXPECT_EQ(HighFrequentScheduleItem().TimeOfFirstBackup.Denominator(), 1);

    // Zero is a real value in these two, not the undefined one.
    EXPECT_EQ(ProfileLanguage::en, 0);
    EXPECT_EQ(DayOfWeek::Sunday, 0);
    DayOfWeekSet days;
    EXPECT_THROW(days.Set(DayOfWeek::Undefined), std::out_of_range);
    days.Set(DayOfWeek::Sunday).Set(DayOfWeek::Saturday);
    EXPECT_EQ(days.ToRaw(), 0x41u);
}

TEST(AccountProfileDataTest, CopiesAreDeepAndEqual) {
    AccountProfileData data;
    BackupScheduleItem item;
    item.Name = "Nightly";
    item.FireTimeInterval.LowerBound = {22, 30};
    data.BackupSchedule = std::vector<BackupScheduleItem>{item};
    AccountProfileData copy = data;
    EXPECT_EQ(copy, data);
    copy.BackupSchedule.Value()[0].FireTimeInterval.LowerBound.Minute = 0;
    EXPECT_NE(copy, data);
    EXPECT_EQ(data.BackupSchedule.Value()[0].FireTimeInterval.LowerBound.Minute, 30);
}

TEST(AccountProfileDataTest, TextFormMasksTheMirrorPassword) {
    AccountProfileData data;
    LocalMirraneSettings mirror;
    mirror.LocalMirraneMode = LocalMirraneMode::NetworkShare;
    mirror.Location = "//nas/backup";
    mirror.UserName = std::string("backup");
    mirror.Password = std::string("s3cret");
    data.LocalMirraneSettings = mirror;
    std::ostringstream text;
    text << data;
    EXPECT_EQ(text.str().find("s3cret"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Password=***"), std::string::npos) << text.str();
}

}  // namespace
