/*
 * Copies each reporting-service SOAP record field by field into the model's record. Session
 * records also turn the service's plugin, type and status names into model values, and mask their
 * flags.
 */
#include "service/reporting/SoapReportingConverters.h"

AccountAuditActionInfo AccountAuditActionFromSoap(const repsvc__AuditActionInfo& record) {
    AccountAuditActionInfo info;
    info.ActionId = record.actionId;
    // The service's timestamp becomes Time, and actionId becomes ActionId.
    info.Time = record.timestamp;
    info.User = record.user;
    info.Operation = record.operation;
    info.Details = record.details;
    return info;
}

AccountBackupFileInfo AccountBackupFileFromSoap(const repsvc__BackupFileInfo& record) {
    AccountBackupFileInfo info;
    info.Path = record.path;
    info.Size = record.size;
    info.SentSize = record.sentSize;
    info.ModificationTime = record.modificationTime;
    info.BackupStartTime = record.backupStartTime;
    info.BackupEndTime = record.backupEndTime;
    return info;
}

AccountSessionErrorInfo AccountSessionErrorFromSoap(const repsvc__SessionErrorInfo& record) {
    AccountSessionErrorInfo info;
    info.Time = record.timestamp;
    info.Code = record.errorCode;
    // The field names differ between the two records: errorText becomes Message and path becomes
    // File.
    info.Message = record.errorText;
    info.File = record.path;
    return info;
}

AccountSessionInfo AccountSessionFromSoap(const repsvc__SessionInfo& record) {
    AccountSessionInfo info;
    info.Id = record.id;
    // Plugin, type and status arrive as names; the From helpers map them to the model's values.
    info.PluginId = DataSourceFromPluginName(record.plugin);
    info.Type = SessionTypeFromString(record.type);
    info.Status = SessionStateFromString(record.status);
    info.StartTime = record.startTime;
    info.EndTime = record.endTime;
    info.SelectedSize = record.selectedSize;
    info.SelectedCount = record.selectedCount;
    info.ChangedSize = record.changedSize;
    info.ChangedCount = record.changedCount;
    info.ProcessedSize = record.processedSize;
    info.ProcessedCount = record.processedCount;
    info.SentSize = record.sentSize;
    info.ErrorsCount = record.errorsCount;
    info.LicenceItemsCount = record.licenceItemsCount;
    info.RemovedFilesCount = record.removedFilesCount;
    // The cast keeps the bit pattern of a signed value, and the mask then drops every bit the
    // model does not define. For example, if the mask were 0x0F, flags 0x13 would become 0x03.
    info.Flags = static_cast<uint32_t>(record.flags) & AccountSessionInfo::KnownFlagsMask;
    return info;
}
