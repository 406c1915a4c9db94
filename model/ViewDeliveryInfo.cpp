#include "model/ViewDeliveryInfo.h"

void ViewDeliveryInfo::ApplySpecified(const ViewDeliveryInfo& source) {
    ApplyIfSpecified(Id, source.Id);
    ApplyIfSpecified(UserId, source.UserId);
    ApplyIfSpecified(ViewId, source.ViewId);
    ApplyIfSpecified(Active, source.Active);
    ApplyIfSpecified(Subject, source.Subject);
    ApplyIfSpecified(Recipients, source.Recipients);
    ApplyIfSpecified(Schedule, source.Schedule);
    ApplyIfSpecified(SendEmptyReport, source.SendEmptyReport);
    ApplyIfSpecified(IncludeDashboardSummary, source.IncludeDashboardSummary);
    ApplyIfSpecified(CreationTime, source.CreationTime);
    ApplyIfSpecified(LastSendingTime, source.LastSendingTime);
    ApplyIfSpecified(NextSendingTime, source.NextSendingTime);
    ApplyIfSpecified(SendingTimeShift, source.SendingTimeShift);
}
