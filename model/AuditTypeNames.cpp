#include "model/AuditTypeNames.h"

const std::vector<std::string>& AuditActionEntityNames() {
    static const std::vector<std::string> names = {
        "Account", "AccountCustomColumnValues", "AccountExpirationTimeToUnlimited", "AccountFeatures",
        "AccountGroup", "AccountGroups", "AccountHistoryStatistics", "AccountInfo", "AccountInfoById",
        "AccountLabel", "AccountNode", "AccountNodeInfo", "AccountPassword", "AccountStatistics",
        "AccountStatisticsReports", "Accounts", "ActiveNotificationRules", "AdvancedPartnerProperties",
        "AdvancedPartnerPropertiesInfo", "AdvancedPartnerPropertiesInfos", "AggregatedStatisticsHistory",
        "FennickLicense", "AllNotificationRules", "AllActiveNotificationRules", "AllInactiveNotificationRules",
        "AllContactPersons", "AllNotificationTransports", "AllowedUpdatePackageVersions", "AllPayeeBills",
        "AuditActions", "AuditActionEntityTypes", "AuditActionOperationTypes", "AuditActionResultTypes",
        "AutoLoginUrl", "BillingContactPersons", "BrandingPath", "CloudInfo", "Columns", "CommonStatistics",
        "ContactNote", "ContactNoteInfo", "ContactNotes", "ContactPerson", "ContactPersonInfo",
        "ContactPersons", "CustomColumn", "CustomColumnInfo", "CustomColumns", "DoubleCheck",
        "DoubleCheckedLoginStatus", "DownloadLinkVerb", "EndCustomerPrice", "EndCustomerPrices",
        "ExternalPartnerProperties", "Features", "FeaturesRestrictions", "Invoices", "Job", "JobExecution",
        "JobExecutionProgress", "JobForExecution", "Jobs", "LastContactNotes", "Location", "LocationDistance",
        "LocationInfo", "Locations", "NotificationRule", "NotificationRules", "NotificationTemplate",
        "NotificationTransport", "NotificationTransports", "Partner", "PartnerBranding", "PartnerFeatures",
        "PartnerInfo", "PartnerOption", "PartnerPriceCurrency", "PartnerPrivateFlags",
        "PartnersRuleInactiveFor", "PartnerState", "PartnerStateTransitions", "PartnerStates", "PartnerUrl",
        "PartnerUrls", "Partners", "PartnersAtTime", "PartnerRangeAggregatedStatisticsHistory",
        "PartnersRuleAppliedTo", "PartnerStatisticsReport", "PayerBills", "Permissions", "Product",
        "ProductInfo", "Products", "Query", "RecentAggregatedStatisticsHistory", "Region", "Regions",
        "RemoteClientConnectionLocator", "RemoteConnectionConfig", "RemoteInstallationLocations",
        "RemoteInstallationResult", "RemoteInstallationScanResult", "RemovedPartner", "Reports",
        "ReserveNodeToHomeNode", "RootJob", "RootPartnerName", "ServerInfo", "SimsPluginEnabled",
        "SimsPluginEnabledForAnyChild", "StatisticsHistoryAggregate", "StatisticsHistoryAggregateDescriptors",
        "Storage", "StorageInfo", "StorageNode", "StorageNodeEnvironment", "StorageNodeExecutor",
        "StorageNodeInfo", "StorageNodeMode", "StorageNodeState", "StorageNodes", "StorageNodesByAccountId",
        "StorageNodeUpdateEndpoint", "StorageStatistics", "Storages", "Templates", "Transport",
        "TrialActivityIndicators", "UniquePartnerStates", "UpdatePackagesPath", "User", "UserInfo", "UserRoles",
        "Users", "TeamViewerAccountIntegrationInfo", "TeamViewerUserAuthInfo",
        "TeamViewerCompanyIntegrationInfo", "PartnerWebBranding", "IndicativeInfo", "DetailedPartnerInfo",
        "PartnerDetalizationData", "UserSettings", "AmazonSesEmail", "PartnerUsersLoginTimes",
        "GetPartnerInfoHistory", "PartnerProperty", "IsDirectDebtor", "AutoDeploymentPartnerSettings",
        "AccountProfile", "ReinstallationPassphrase", "PartnerUid", "IsDoubleCheckAvailable", "ViewDelivery",
        "RestrainedUserInfo", "RestrainedPartnerInfo", "PersonalData", "UnsubscribedNotification", "Passport",
        "UserInvitation",
    };
    return names;
}

const std::vector<std::string>& AuditActionOperationNames() {
    static const std::vector<std::string> names = {
        "Add", "Change", "Check", "Control", "Delete", "Disable", "Enable", "Enumerate",
        "EnumerateByPartnerIds", "EnumerateByPeriod", "EnumerateByAccountId", "EnumerateByFilter", "Execute",
        "FindByName", "Finish", "Get", "GetByGuid", "GetByCompanyId", "GetById", "GetByUserId", "GetByName",
        "GetByPartnerId", "GetByToken", "Is", "Lookup", "Modify", "ModifyById", "Move", "Process", "Promote",
        "Relocate", "Remove", "RemoveById", "Report", "Reset", "Resolve", "Set", "SetById", "Take", "Undelete",
        "Update", "UpdateById", "RemoveByGuid", "Register", "Unregister", "PasswordReset", "Create",
        "ModifyBatch", "RequestEulaAcceptance", "AcceptEula", "PostponeEula", "DeclineEula",
        "AcceptEulaByRepresentative", "DeclineEulaByRepresentative", "PasswordChange", "GetWithExtraInfo",
        "Unsubscribe", "RemovePersonalData", "RemoveEmailUnsubscription", "SendUserInvitation",
        "AddInvitationLink",
    };
    return names;
}

const std::vector<std::string>& AuditActionResultNames() {
    static const std::vector<std::string> names = {
        "Succeeded", "Restricted",
    };
    return names;
}
