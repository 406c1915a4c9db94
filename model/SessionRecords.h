#pragma once

#include <cstdint>
#include <string>

#include "core/logging/OptionalValue.h"
#include "model/DataSource.h"
#include "model/StatisticsEnumerations.h"

// What the reporting and management services tell about a device's backup
// sessions. Plain values: numbers 0, texts empty, optional members unset.

// Progress of a running session.
struct SessionTransientValues {
    int64_t ToProcessCount = 0;
    int64_t ToProcessSize = 0;
    uint32_t Flags = 0;
    int32_t NodeErrorsCount = 0;
    int32_t MinorErrorsCount = 0;

    friend bool operator==(const SessionTransientValues&, const SessionTransientValues&) = default;
};

// One backup session of a device.
struct SessionInfo {
    // The low bits of the session flags that the program keeps.
    static constexpr uint32_t KnownFlagsMask = 0x1FF;

    OptionalValue<int32_t> Id;
    DataSource::Enum PluginId = DataSource::Undefined;
    int64_t StartTime = 0;
    int64_t EndTime = 0;
    int64_t SelectedSize = 0;
    int64_t SelectedCount = 0;
    int64_t ChangedSize = 0;
    int64_t ChangedCount = 0;
    int64_t ProcessedSize = 0;
    int64_t ProcessedCount = 0;
    int64_t SentSize = 0;
    int32_t ErrorsCount = 0;
    SessionState::Enum Status = SessionState::Undefined;
    SessionType::Enum Type = SessionType::Undefined;
    int64_t LicenceItemsCount = 0;
    int64_t RemovedFilesCount = 0;
    uint32_t Flags = 0;
    SessionTransientValues TransientValues;
    OptionalValue<std::string> BuildVersion;

    friend bool operator==(const SessionInfo&, const SessionInfo&) = default;
};

// One error of a session.
struct SessionErrorInfo {
    int32_t SessionId = 0;
    int64_t Time = 0;
    int32_t Code = 0;
    std::string Message;
    std::string File;
    int32_t Id = 0;
    int32_t Count = 0;

    friend bool operator==(const SessionErrorInfo&, const SessionErrorInfo&) = default;
};

// Errors of one kind, grouped.
struct SessionErrorGroupInfo {
    int32_t GroupId = 0;
    int64_t Time = 0;
    int32_t Plugin = 0;
    std::string Path;
    std::string ErrorText;
    int32_t NodeId = 0;

    friend bool operator==(const SessionErrorGroupInfo&, const SessionErrorGroupInfo&) = default;
};

// One backed-up file.
struct BackupFileInfo {
    std::string Path;
    int64_t Size = 0;
    int64_t SentSize = 0;
    int64_t ModificationTime = 0;
    int64_t BackupStartTime = 0;
    int64_t BackupEndTime = 0;

    friend bool operator==(const BackupFileInfo&, const BackupFileInfo&) = default;
};
