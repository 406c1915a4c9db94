#include "model/UserInfo.h"

void UserInfo::ApplySpecified(const UserInfo& source) {
    ApplyIfSpecified(Id, source.Id);
    ApplyIfSpecified(PartnerId, source.PartnerId);
    ApplyIfSpecified(Name, source.Name);
    ApplyIfSpecified(Password, source.Password);
    ApplyIfSpecified(RoleId, source.RoleId);
    ApplyIfSpecified(ContactPersonId, source.ContactPersonId);
    ApplyIfSpecified(DoubleCheckStatus, source.DoubleCheckStatus);
    ApplyIfSpecified(DoubleCheckedUserGuid, source.DoubleCheckedUserGuid);
    ApplyIfSpecified(DoubleCheckDeviceInfo, source.DoubleCheckDeviceInfo);
    ApplyIfSpecified(EmailAddress, source.EmailAddress);
    ApplyIfSpecified(Flags, source.Flags);
    ApplyIfSpecified(FirstLoginTime, source.FirstLoginTime);
    ApplyIfSpecified(LastLoginTime, source.LastLoginTime);
    ApplyIfSpecified(FirstName, source.FirstName);
    ApplyIfSpecified(FullName, source.FullName);
    ApplyIfSpecified(Title, source.Title);
    ApplyIfSpecified(PhoneNumber, source.PhoneNumber);
}
