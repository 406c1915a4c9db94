// The management service and the reporting service: their namespaces,
// operations, messages and types, in the form soapcpp2 reads. Client
// proxies, the fake service's skeletons and the serializers of both are
// generated from this one file at build time (service/soap/generated).
//
// Conventions of this file:
// - a prefix such as mansvc_13_2_0 stands for "mansvc-13-2-0" on the wire;
// - members are unqualified; a member with the count 1 is required, 0 optional;
// - a pointer member is nillable: left out when empty, never sent as nil;
// - names are spelled as the services spell them, misspellings included
//   (GetProductInfoResponce, accounNodeId, DoubleCkeckedApprovalInfo).
// The namespace tables are written by hand in Namespaces.cpp, in the order
// every envelope declares them; keep both in step.


//gsoap common schema namespace: urn:zorv-com:cloud:common
//gsoap common schema elementForm: unqualified
//gsoap storsvc schema namespace: http://tempuri.org/storsvc.xsd
//gsoap storsvc schema elementForm: unqualified
//gsoap mansvc schema namespace: urn:zorv-com:cloud:mansvc
//gsoap mansvc schema elementForm: unqualified
//gsoap mansvc_13_2_0 schema namespace: urn:zorv-com:cloud:mansvc:13.2.0
//gsoap mansvc_13_2_0 schema elementForm: unqualified
//gsoap mansvc_13_2_1 schema namespace: urn:zorv-com:cloud:mansvc:13.2.1
//gsoap mansvc_13_2_1 schema elementForm: unqualified
//gsoap mansvc_13_2_2 schema namespace: urn:zorv-com:cloud:mansvc:13.2.2
//gsoap mansvc_13_2_2 schema elementForm: unqualified
//gsoap mansvc_13_5_0 schema namespace: urn:zorv-com:cloud:mansvc:13.5.0
//gsoap mansvc_13_5_0 schema elementForm: unqualified
//gsoap mansvc_13_5_1 schema namespace: urn:zorv-com:cloud:mansvc:13.5.1
//gsoap mansvc_13_5_1 schema elementForm: unqualified
//gsoap mansvc_13_5_2 schema namespace: urn:zorv-com:cloud:mansvc:13.5.2
//gsoap mansvc_13_5_2 schema elementForm: unqualified
//gsoap mansvc_14_0_0 schema namespace: urn:zorv-com:cloud:mansvc:14.0.0
//gsoap mansvc_14_0_0 schema elementForm: unqualified
//gsoap mansvc_14_1_0 schema namespace: urn:zorv-com:cloud:mansvc:14.1.0
//gsoap mansvc_14_1_0 schema elementForm: unqualified
//gsoap mansvc_14_2_1 schema namespace: urn:zorv-com:cloud:mansvc:14.2.1
//gsoap mansvc_14_2_1 schema elementForm: unqualified
//gsoap mansvc_15_0_0 schema namespace: urn:zorv-com:cloud:mansvc:15.0.0
//gsoap mansvc_15_0_0 schema elementForm: unqualified
//gsoap mansvc_15_0_1 schema namespace: urn:zorv-com:cloud:mansvc:15.0.1
//gsoap mansvc_15_0_1 schema elementForm: unqualified
//gsoap mansvc_15_7_0 schema namespace: urn:zorv-com:cloud:mansvc:15.7.0
//gsoap mansvc_15_7_0 schema elementForm: unqualified
//gsoap mansvc_15_7_1 schema namespace: urn:zorv-com:cloud:mansvc:15.7.1
//gsoap mansvc_15_7_1 schema elementForm: unqualified
//gsoap mansvc_15_11_0 schema namespace: urn:zorv-com:cloud:mansvc:15.11.0
//gsoap mansvc_15_11_0 schema elementForm: unqualified
//gsoap mansvc_15_12_0 schema namespace: urn:zorv-com:cloud:mansvc:15.12.0
//gsoap mansvc_15_12_0 schema elementForm: unqualified
//gsoap mansvc_16_2_1 schema namespace: urn:zorv-com:cloud:mansvc:16.2.1
//gsoap mansvc_16_2_1 schema elementForm: unqualified
//gsoap mansvc_16_3_0 schema namespace: urn:zorv-com:cloud:mansvc:16.3.0
//gsoap mansvc_16_3_0 schema elementForm: unqualified
//gsoap mansvc_16_3_1 schema namespace: urn:zorv-com:cloud:mansvc:16.3.1
//gsoap mansvc_16_3_1 schema elementForm: unqualified
//gsoap mansvc_16_4_0 schema namespace: urn:zorv-com:cloud:mansvc:16.4.0
//gsoap mansvc_16_4_0 schema elementForm: unqualified
//gsoap mansvc_16_4_1 schema namespace: urn:zorv-com:cloud:mansvc:16.4.1
//gsoap mansvc_16_4_1 schema elementForm: unqualified
//gsoap mansvc_16_7_1 schema namespace: urn:zorv-com:cloud:mansvc:16.7.1
//gsoap mansvc_16_7_1 schema elementForm: unqualified
//gsoap mansvc_16_9_0 schema namespace: urn:zorv-com:cloud:mansvc:16.9.0
//gsoap mansvc_16_9_0 schema elementForm: unqualified
//gsoap mansvc_17_5_0 schema namespace: urn:zorv-com:cloud:mansvc:17.5.0
//gsoap mansvc_17_5_0 schema elementForm: unqualified
//gsoap repsvc schema namespace: urn:zorv-com:cloud:repsvc
//gsoap repsvc schema elementForm: unqualified

//gsoap mansvc_17_5_0 service name: ManagementService
//gsoap mansvc_17_5_0 service style: document
//gsoap mansvc_17_5_0 service encoding: literal
//gsoap mansvc_17_5_0 service location: @@SERVICE_URI@@
//gsoap mansvc_17_5_0 service method-action: Login urn:zorv-com:cloud:mansvc:17.5.0/Login
//gsoap mansvc_17_5_0 service method-action: Authenticate urn:zorv-com:cloud:mansvc:17.5.0/Authenticate
//gsoap mansvc_17_5_0 service method-action: PushDoubleCheckNotification urn:zorv-com:cloud:mansvc:17.5.0/PushDoubleCheckNotification
//gsoap mansvc_17_5_0 service method-action: CancelAuthentication urn:zorv-com:cloud:mansvc:17.5.0/CancelAuthentication
//gsoap mansvc_17_5_0 service method-action: GetDoubleCheckAuthenticationStatus urn:zorv-com:cloud:mansvc:17.5.0/GetDoubleCheckAuthenticationStatus
//gsoap mansvc_17_5_0 service method-action: GetDoubleCheckedLoginStatus urn:zorv-com:cloud:mansvc:17.5.0/GetDoubleCheckedLoginStatus
//gsoap mansvc_17_5_0 service method-action: AddAccount urn:zorv-com:cloud:mansvc:17.5.0/AddAccount
//gsoap mansvc_17_5_0 service method-action: RemoveAccount urn:zorv-com:cloud:mansvc:17.5.0/RemoveAccount
//gsoap mansvc_17_5_0 service method-action: RemoveAccountById urn:zorv-com:cloud:mansvc:17.5.0/RemoveAccountById
//gsoap mansvc_17_5_0 service method-action: ModifyAccount urn:zorv-com:cloud:mansvc:17.5.0/ModifyAccount
//gsoap mansvc_17_5_0 service method-action: ModifyAccountById urn:zorv-com:cloud:mansvc:17.5.0/ModifyAccountById
//gsoap mansvc_17_5_0 service method-action: ChangeAccountPassword urn:zorv-com:cloud:mansvc:17.5.0/ChangeAccountPassword
//gsoap mansvc_17_5_0 service method-action: GetAccountInfo urn:zorv-com:cloud:mansvc:17.5.0/GetAccountInfo
//gsoap mansvc_17_5_0 service method-action: GetAccountInfoById urn:zorv-com:cloud:mansvc:17.5.0/GetAccountInfoById
//gsoap mansvc_17_5_0 service method-action: GetAccountFeatures urn:zorv-com:cloud:mansvc:17.5.0/GetAccountFeatures
//gsoap mansvc_17_5_0 service method-action: GetAccountFeaturesById urn:zorv-com:cloud:mansvc:17.5.0/GetAccountFeaturesById
//gsoap mansvc_17_5_0 service method-action: SetAccountFeatures urn:zorv-com:cloud:mansvc:17.5.0/SetAccountFeatures
//gsoap mansvc_17_5_0 service method-action: SetAccountFeaturesById urn:zorv-com:cloud:mansvc:17.5.0/SetAccountFeaturesById
//gsoap mansvc_17_5_0 service method-action: EnumerateAccounts urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAccounts
//gsoap mansvc_17_5_0 service method-action: AddLocation urn:zorv-com:cloud:mansvc:17.5.0/AddLocation
//gsoap mansvc_17_5_0 service method-action: GetLocationInfoByName urn:zorv-com:cloud:mansvc:17.5.0/GetLocationInfoByName
//gsoap mansvc_17_5_0 service method-action: EnumerateLocations urn:zorv-com:cloud:mansvc:17.5.0/EnumerateLocations
//gsoap mansvc_17_5_0 service method-action: AddRegion urn:zorv-com:cloud:mansvc:17.5.0/AddRegion
//gsoap mansvc_17_5_0 service method-action: EnumerateRegions urn:zorv-com:cloud:mansvc:17.5.0/EnumerateRegions
//gsoap mansvc_17_5_0 service method-action: AddProduct urn:zorv-com:cloud:mansvc:17.5.0/AddProduct
//gsoap mansvc_17_5_0 service method-action: ModifyProduct urn:zorv-com:cloud:mansvc:17.5.0/ModifyProduct
//gsoap mansvc_17_5_0 service method-action: GetProductInfo urn:zorv-com:cloud:mansvc:17.5.0/GetProductInfo
//gsoap mansvc_17_5_0 service method-action: RemoveProduct urn:zorv-com:cloud:mansvc:17.5.0/RemoveProduct
//gsoap mansvc_17_5_0 service method-action: EnumerateFeatures urn:zorv-com:cloud:mansvc:17.5.0/EnumerateFeatures
//gsoap mansvc_17_5_0 service method-action: EnumeratePartnerFeatures urn:zorv-com:cloud:mansvc:17.5.0/EnumeratePartnerFeatures
//gsoap mansvc_17_5_0 service method-action: EnumerateProducts urn:zorv-com:cloud:mansvc:17.5.0/EnumerateProducts
//gsoap mansvc_17_5_0 service method-action: AddStorage urn:zorv-com:cloud:mansvc:17.5.0/AddStorage
//gsoap mansvc_17_5_0 service method-action: EnumerateStorages urn:zorv-com:cloud:mansvc:17.5.0/EnumerateStorages
//gsoap mansvc_17_5_0 service method-action: AddStorageNode urn:zorv-com:cloud:mansvc:17.5.0/AddStorageNode
//gsoap mansvc_17_5_0 service method-action: EnumerateStorageNodes urn:zorv-com:cloud:mansvc:17.5.0/EnumerateStorageNodes
//gsoap mansvc_17_5_0 service method-action: EnumerateStorageNodesByAccountId urn:zorv-com:cloud:mansvc:17.5.0/EnumerateStorageNodesByAccountId
//gsoap mansvc_17_5_0 service method-action: UpdateStorageNode urn:zorv-com:cloud:mansvc:17.5.0/UpdateStorageNode
//gsoap mansvc_17_5_0 service method-action: UpdateStorageNodeState urn:zorv-com:cloud:mansvc:17.5.0/UpdateStorageNodeState
//gsoap mansvc_17_5_0 service method-action: GetRemoteClientConnectionLocator urn:zorv-com:cloud:mansvc:17.5.0/GetRemoteClientConnectionLocator
//gsoap mansvc_17_5_0 service method-action: GetRemoteConnectionConfig urn:zorv-com:cloud:mansvc:17.5.0/GetRemoteConnectionConfig
//gsoap mansvc_17_5_0 service method-action: EnumerateColumns urn:zorv-com:cloud:mansvc:17.5.0/EnumerateColumns
//gsoap mansvc_17_5_0 service method-action: EnumerateStatisticsHistoryAggregateDescriptors urn:zorv-com:cloud:mansvc:17.5.0/EnumerateStatisticsHistoryAggregateDescriptors
//gsoap mansvc_17_5_0 service method-action: EnumerateAggregatedStatisticsHistory urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAggregatedStatisticsHistory
//gsoap mansvc_17_5_0 service method-action: AddStatisticsHistoryAggregate urn:zorv-com:cloud:mansvc:17.5.0/AddStatisticsHistoryAggregate
//gsoap mansvc_17_5_0 service method-action: RemoveStatisticsHistoryAggregate urn:zorv-com:cloud:mansvc:17.5.0/RemoveStatisticsHistoryAggregate
//gsoap mansvc_17_5_0 service method-action: EnumerateStorageStatistics urn:zorv-com:cloud:mansvc:17.5.0/EnumerateStorageStatistics
//gsoap mansvc_17_5_0 service method-action: AddPartner urn:zorv-com:cloud:mansvc:17.5.0/AddPartner
//gsoap mansvc_17_5_0 service method-action: AddPartnerEx urn:zorv-com:cloud:mansvc:17.5.0/AddPartnerEx
//gsoap mansvc_17_5_0 service method-action: GetPartnerInfo urn:zorv-com:cloud:mansvc:17.5.0/GetPartnerInfo
//gsoap mansvc_17_5_0 service method-action: GetPartnerInfoById urn:zorv-com:cloud:mansvc:17.5.0/GetPartnerInfoById
//gsoap mansvc_17_5_0 service method-action: ModifyPartner urn:zorv-com:cloud:mansvc:17.5.0/ModifyPartner
//gsoap mansvc_17_5_0 service method-action: RemovePartner urn:zorv-com:cloud:mansvc:17.5.0/RemovePartner
//gsoap mansvc_17_5_0 service method-action: ChangePartnerState urn:zorv-com:cloud:mansvc:17.5.0/ChangePartnerState
//gsoap mansvc_17_5_0 service method-action: EnumeratePartnerStateTransitions urn:zorv-com:cloud:mansvc:17.5.0/EnumeratePartnerStateTransitions
//gsoap mansvc_17_5_0 service method-action: EnumeratePartners urn:zorv-com:cloud:mansvc:17.5.0/EnumeratePartners
//gsoap mansvc_17_5_0 service method-action: GetContactPersonInfoById urn:zorv-com:cloud:mansvc:17.5.0/GetContactPersonInfoById
//gsoap mansvc_17_5_0 service method-action: AddContactPerson urn:zorv-com:cloud:mansvc:17.5.0/AddContactPerson
//gsoap mansvc_17_5_0 service method-action: ModifyContactPerson urn:zorv-com:cloud:mansvc:17.5.0/ModifyContactPerson
//gsoap mansvc_17_5_0 service method-action: RemoveContactPerson urn:zorv-com:cloud:mansvc:17.5.0/RemoveContactPerson
//gsoap mansvc_17_5_0 service method-action: EnumerateContactPersons urn:zorv-com:cloud:mansvc:17.5.0/EnumerateContactPersons
//gsoap mansvc_17_5_0 service method-action: EnumerateBillingContactPersons urn:zorv-com:cloud:mansvc:17.5.0/EnumerateBillingContactPersons
//gsoap mansvc_17_5_0 service method-action: GetUserInfo urn:zorv-com:cloud:mansvc:17.5.0/GetUserInfo
//gsoap mansvc_17_5_0 service method-action: AddUser urn:zorv-com:cloud:mansvc:17.5.0/AddUser
//gsoap mansvc_17_5_0 service method-action: ModifyUser urn:zorv-com:cloud:mansvc:17.5.0/ModifyUser
//gsoap mansvc_17_5_0 service method-action: RemoveUser urn:zorv-com:cloud:mansvc:17.5.0/RemoveUser
//gsoap mansvc_17_5_0 service method-action: EnumerateUsers urn:zorv-com:cloud:mansvc:17.5.0/EnumerateUsers
//gsoap mansvc_17_5_0 service method-action: EnumerateUserRoles urn:zorv-com:cloud:mansvc:17.5.0/EnumerateUserRoles
//gsoap mansvc_17_5_0 service method-action: GetUserInfoById urn:zorv-com:cloud:mansvc:17.5.0/GetUserInfoById
//gsoap mansvc_17_5_0 service method-action: EnumeratePermissions urn:zorv-com:cloud:mansvc:17.5.0/EnumeratePermissions
//gsoap mansvc_17_5_0 service method-action: AddNotificationTemplate urn:zorv-com:cloud:mansvc:17.5.0/AddNotificationTemplate
//gsoap mansvc_17_5_0 service method-action: ModifyNotificationTemplate urn:zorv-com:cloud:mansvc:17.5.0/ModifyNotificationTemplate
//gsoap mansvc_17_5_0 service method-action: RemoveNotificationTemplate urn:zorv-com:cloud:mansvc:17.5.0/RemoveNotificationTemplate
//gsoap mansvc_17_5_0 service method-action: GetNotificationTemplate urn:zorv-com:cloud:mansvc:17.5.0/GetNotificationTemplate
//gsoap mansvc_17_5_0 service method-action: GetPartnerNotificationTemplate urn:zorv-com:cloud:mansvc:17.5.0/GetPartnerNotificationTemplate
//gsoap mansvc_17_5_0 service method-action: EnumerateTemplates urn:zorv-com:cloud:mansvc:17.5.0/EnumerateTemplates
//gsoap mansvc_17_5_0 service method-action: AddNotificationRule urn:zorv-com:cloud:mansvc:17.5.0/AddNotificationRule
//gsoap mansvc_17_5_0 service method-action: RemoveNotificationRule urn:zorv-com:cloud:mansvc:17.5.0/RemoveNotificationRule
//gsoap mansvc_17_5_0 service method-action: ModifyNotificationRule urn:zorv-com:cloud:mansvc:17.5.0/ModifyNotificationRule
//gsoap mansvc_17_5_0 service method-action: GetNotificationRule urn:zorv-com:cloud:mansvc:17.5.0/GetNotificationRule
//gsoap mansvc_17_5_0 service method-action: EnableNotificationRule urn:zorv-com:cloud:mansvc:17.5.0/EnableNotificationRule
//gsoap mansvc_17_5_0 service method-action: GetPartnersRuleAppliedTo urn:zorv-com:cloud:mansvc:17.5.0/GetPartnersRuleAppliedTo
//gsoap mansvc_17_5_0 service method-action: EnumerateNotificationRules urn:zorv-com:cloud:mansvc:17.5.0/EnumerateNotificationRules
//gsoap mansvc_17_5_0 service method-action: EnumerateActiveNotificationRules urn:zorv-com:cloud:mansvc:17.5.0/EnumerateActiveNotificationRules
//gsoap mansvc_17_5_0 service method-action: AddNotificationTransport urn:zorv-com:cloud:mansvc:17.5.0/AddNotificationTransport
//gsoap mansvc_17_5_0 service method-action: RemoveNotificationTransport urn:zorv-com:cloud:mansvc:17.5.0/RemoveNotificationTransport
//gsoap mansvc_17_5_0 service method-action: ModifyNotificationTransport urn:zorv-com:cloud:mansvc:17.5.0/ModifyNotificationTransport
//gsoap mansvc_17_5_0 service method-action: GetNotificationTransport urn:zorv-com:cloud:mansvc:17.5.0/GetNotificationTransport
//gsoap mansvc_17_5_0 service method-action: EnumerateNotificationTransports urn:zorv-com:cloud:mansvc:17.5.0/EnumerateNotificationTransports
//gsoap mansvc_17_5_0 service method-action: EnumerateAllNotificationTransports urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAllNotificationTransports
//gsoap mansvc_17_5_0 service method-action: LookupTransport urn:zorv-com:cloud:mansvc:17.5.0/LookupTransport
//gsoap mansvc_17_5_0 service method-action: AddCustomColumn urn:zorv-com:cloud:mansvc:17.5.0/AddCustomColumn
//gsoap mansvc_17_5_0 service method-action: GetCustomColumnInfoById urn:zorv-com:cloud:mansvc:17.5.0/GetCustomColumnInfoById
//gsoap mansvc_17_5_0 service method-action: ModifyCustomColumn urn:zorv-com:cloud:mansvc:17.5.0/ModifyCustomColumn
//gsoap mansvc_17_5_0 service method-action: RemoveCustomColumn urn:zorv-com:cloud:mansvc:17.5.0/RemoveCustomColumn
//gsoap mansvc_17_5_0 service method-action: EnumerateCustomColumns urn:zorv-com:cloud:mansvc:17.5.0/EnumerateCustomColumns
//gsoap mansvc_17_5_0 service method-action: GetAccountCustomColumnValues urn:zorv-com:cloud:mansvc:17.5.0/GetAccountCustomColumnValues
//gsoap mansvc_17_5_0 service method-action: GetAccountCustomColumnValuesById urn:zorv-com:cloud:mansvc:17.5.0/GetAccountCustomColumnValuesById
//gsoap mansvc_17_5_0 service method-action: UpdateAccountCustomColumnValues urn:zorv-com:cloud:mansvc:17.5.0/UpdateAccountCustomColumnValues
//gsoap mansvc_17_5_0 service method-action: UpdateAccountCustomColumnValuesById urn:zorv-com:cloud:mansvc:17.5.0/UpdateAccountCustomColumnValuesById
//gsoap mansvc_17_5_0 service method-action: EnumerateAccountStatisticsReports urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAccountStatisticsReports
//gsoap mansvc_17_5_0 service method-action: GetServerInfo urn:zorv-com:cloud:mansvc:17.5.0/GetServerInfo
//gsoap mansvc_17_5_0 service method-action: GetRootPartnerName urn:zorv-com:cloud:mansvc:17.5.0/GetRootPartnerName
//gsoap mansvc_17_5_0 service method-action: GetPartnerUrl urn:zorv-com:cloud:mansvc:17.5.0/GetPartnerUrl
//gsoap mansvc_17_5_0 service method-action: SetPartnerUrl urn:zorv-com:cloud:mansvc:17.5.0/SetPartnerUrl
//gsoap mansvc_17_5_0 service method-action: GetPartnerPriceCurrency urn:zorv-com:cloud:mansvc:17.5.0/GetPartnerPriceCurrency
//gsoap mansvc_17_5_0 service method-action: SetPartnerPriceCurrency urn:zorv-com:cloud:mansvc:17.5.0/SetPartnerPriceCurrency
//gsoap mansvc_17_5_0 service method-action: SetEndCustomerPrice urn:zorv-com:cloud:mansvc:17.5.0/SetEndCustomerPrice
//gsoap mansvc_17_5_0 service method-action: EnumerateEndCustomerPrices urn:zorv-com:cloud:mansvc:17.5.0/EnumerateEndCustomerPrices
//gsoap mansvc_17_5_0 service method-action: EnumeratePartnerUrls urn:zorv-com:cloud:mansvc:17.5.0/EnumeratePartnerUrls
//gsoap mansvc_17_5_0 service method-action: SetPartnerBranding urn:zorv-com:cloud:mansvc:17.5.0/SetPartnerBranding
//gsoap mansvc_17_5_0 service method-action: EnumerateAllowedUpdatePackageVersions urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAllowedUpdatePackageVersions
//gsoap mansvc_17_5_0 service method-action: UpdateStorageNodeMode urn:zorv-com:cloud:mansvc:17.5.0/UpdateStorageNodeMode
//gsoap mansvc_17_5_0 service method-action: RelocateAccountNode urn:zorv-com:cloud:mansvc:17.5.0/RelocateAccountNode
//gsoap mansvc_17_5_0 service method-action: EnumerateJobTypeDescriptors urn:zorv-com:cloud:mansvc:17.5.0/EnumerateJobTypeDescriptors
//gsoap mansvc_17_5_0 service method-action: AddRootJob urn:zorv-com:cloud:mansvc:17.5.0/AddRootJob
//gsoap mansvc_17_5_0 service method-action: ControlJob urn:zorv-com:cloud:mansvc:17.5.0/ControlJob
//gsoap mansvc_17_5_0 service method-action: EnumerateJobs urn:zorv-com:cloud:mansvc:17.5.0/EnumerateJobs
//gsoap mansvc_17_5_0 service method-action: GetAdvancedPartnerProperties urn:zorv-com:cloud:mansvc:17.5.0/GetAdvancedPartnerProperties
//gsoap mansvc_17_5_0 service method-action: SetAdvancedPartnerProperties urn:zorv-com:cloud:mansvc:17.5.0/SetAdvancedPartnerProperties
//gsoap mansvc_17_5_0 service method-action: EnumerateAuditActions urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAuditActions
//gsoap mansvc_17_5_0 service method-action: GetContactNoteInfo urn:zorv-com:cloud:mansvc:17.5.0/GetContactNoteInfo
//gsoap mansvc_17_5_0 service method-action: AddContactNote urn:zorv-com:cloud:mansvc:17.5.0/AddContactNote
//gsoap mansvc_17_5_0 service method-action: ModifyContactNote urn:zorv-com:cloud:mansvc:17.5.0/ModifyContactNote
//gsoap mansvc_17_5_0 service method-action: RemoveContactNote urn:zorv-com:cloud:mansvc:17.5.0/RemoveContactNote
//gsoap mansvc_17_5_0 service method-action: EnumerateContactNotes urn:zorv-com:cloud:mansvc:17.5.0/EnumerateContactNotes
//gsoap mansvc_17_5_0 service method-action: EnumerateLastContactNotes urn:zorv-com:cloud:mansvc:17.5.0/EnumerateLastContactNotes
//gsoap mansvc_17_5_0 service method-action: SetAccountExpirationTimeToUnlimited urn:zorv-com:cloud:mansvc:17.5.0/SetAccountExpirationTimeToUnlimited
//gsoap mansvc_17_5_0 service method-action: SetExternalPartnerProperties urn:zorv-com:cloud:mansvc:17.5.0/SetExternalPartnerProperties
//gsoap mansvc_17_5_0 service method-action: EnumerateExternalPartnerProperties urn:zorv-com:cloud:mansvc:17.5.0/EnumerateExternalPartnerProperties
//gsoap mansvc_17_5_0 service method-action: EnumeratePartnerStatesByPeriod urn:zorv-com:cloud:mansvc:17.5.0/EnumeratePartnerStatesByPeriod
//gsoap mansvc_17_5_0 service method-action: EnumerateRecentAggregatedStatisticsHistory urn:zorv-com:cloud:mansvc:17.5.0/EnumerateRecentAggregatedStatisticsHistory
//gsoap mansvc_17_5_0 service method-action: EnumerateTrialActivityIndicators urn:zorv-com:cloud:mansvc:17.5.0/EnumerateTrialActivityIndicators
//gsoap mansvc_17_5_0 service method-action: GetDownloadLinkVerb urn:zorv-com:cloud:mansvc:17.5.0/GetDownloadLinkVerb
//gsoap mansvc_17_5_0 service method-action: EnumeratePartnersAtTime urn:zorv-com:cloud:mansvc:17.5.0/EnumeratePartnersAtTime
//gsoap mansvc_17_5_0 service method-action: EnumerateAdvancedPartnerPropertiesByPartnerIds urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAdvancedPartnerPropertiesByPartnerIds
//gsoap mansvc_17_5_0 service method-action: GetCloudInfo urn:zorv-com:cloud:mansvc:17.5.0/GetCloudInfo
//gsoap mansvc_17_5_0 service method-action: EnumerateAllContactPersons urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAllContactPersons
//gsoap mansvc_17_5_0 service method-action: EnumerateAdvancedPartnerProperties urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAdvancedPartnerProperties
//gsoap mansvc_17_5_0 service method-action: EnumerateUniquePartnerStatesByPeriod urn:zorv-com:cloud:mansvc:17.5.0/EnumerateUniquePartnerStatesByPeriod
//gsoap mansvc_17_5_0 service method-action: AddAccountGroup urn:zorv-com:cloud:mansvc:17.5.0/AddAccountGroup
//gsoap mansvc_17_5_0 service method-action: ModifyAccountGroup urn:zorv-com:cloud:mansvc:17.5.0/ModifyAccountGroup
//gsoap mansvc_17_5_0 service method-action: RemoveAccountGroup urn:zorv-com:cloud:mansvc:17.5.0/RemoveAccountGroup
//gsoap mansvc_17_5_0 service method-action: GetAccountGroup urn:zorv-com:cloud:mansvc:17.5.0/GetAccountGroup
//gsoap mansvc_17_5_0 service method-action: EnumerateAccountGroups urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAccountGroups
//gsoap mansvc_17_5_0 service method-action: EnumerateAccountStatistics urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAccountStatistics
//gsoap mansvc_17_5_0 service method-action: EnumerateAccountHistoryStatistics urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAccountHistoryStatistics
//gsoap mansvc_17_5_0 service method-action: ResetFeaturesRestrictions urn:zorv-com:cloud:mansvc:17.5.0/ResetFeaturesRestrictions
//gsoap mansvc_17_5_0 service method-action: EnumerateAuditActionOperationTypes urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAuditActionOperationTypes
//gsoap mansvc_17_5_0 service method-action: EnumerateAuditActionEntityTypes urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAuditActionEntityTypes
//gsoap mansvc_17_5_0 service method-action: EnumerateAuditActionResultTypes urn:zorv-com:cloud:mansvc:17.5.0/EnumerateAuditActionResultTypes
//gsoap mansvc_17_5_0 service method-action: GetFennickPartnerExtendedLicense urn:zorv-com:cloud:mansvc:17.5.0/GetFennickPartnerExtendedLicense
//gsoap mansvc_17_5_0 service method-action: GetFennickPartnerLicense urn:zorv-com:cloud:mansvc:17.5.0/GetFennickPartnerLicense
//gsoap mansvc_17_5_0 service method-action: SetPartnerWebBranding urn:zorv-com:cloud:mansvc:17.5.0/SetPartnerWebBranding
//gsoap mansvc_17_5_0 service method-action: GetPartnerBranding urn:zorv-com:cloud:mansvc:17.5.0/GetPartnerBranding
//gsoap mansvc_17_5_0 service method-action: GetPartnerWebBranding urn:zorv-com:cloud:mansvc:17.5.0/GetPartnerWebBranding
//gsoap mansvc_17_5_0 service method-action: EnumerateRemoteInstallationLocations urn:zorv-com:cloud:mansvc:17.5.0/EnumerateRemoteInstallationLocations
//gsoap mansvc_17_5_0 service method-action: EnumeratePartnerRangeAggregatedStatisticsHistory urn:zorv-com:cloud:mansvc:17.5.0/EnumeratePartnerRangeAggregatedStatisticsHistory
//gsoap mansvc_17_5_0 service method-action: ReportPartnerStatistics urn:zorv-com:cloud:mansvc:17.5.0/ReportPartnerStatistics
//gsoap mansvc_17_5_0 service method-action: GetPartnerDetalizationData urn:zorv-com:cloud:mansvc:17.5.0/GetPartnerDetalizationData
//gsoap mansvc_17_5_0 service method-action: RegisterEmail urn:zorv-com:cloud:mansvc:17.5.0/RegisterEmail
//gsoap mansvc_17_5_0 service method-action: UnregisterEmail urn:zorv-com:cloud:mansvc:17.5.0/UnregisterEmail
//gsoap mansvc_17_5_0 service method-action: GetPartnerUsersLoginTimes urn:zorv-com:cloud:mansvc:17.5.0/GetPartnerUsersLoginTimes
//gsoap mansvc_17_5_0 service method-action: RegisterExternalPartnerProperty urn:zorv-com:cloud:mansvc:17.5.0/RegisterExternalPartnerProperty
//gsoap mansvc_17_5_0 service method-action: EnumerateRemovedPartners urn:zorv-com:cloud:mansvc:17.5.0/EnumerateRemovedPartners
//gsoap mansvc_17_5_0 service method-action: EnumeratePartnerUsersLoginTimes urn:zorv-com:cloud:mansvc:17.5.0/EnumeratePartnerUsersLoginTimes
//gsoap mansvc_17_5_0 service method-action: GetAutoLoginUrl urn:zorv-com:cloud:mansvc:17.5.0/GetAutoLoginUrl
//gsoap mansvc_17_5_0 service method-action: AddAccountNode urn:zorv-com:cloud:mansvc:17.5.0/AddAccountNode
//gsoap mansvc_17_5_0 service method-action: RemoveAccountNode urn:zorv-com:cloud:mansvc:17.5.0/RemoveAccountNode
//gsoap mansvc_17_5_0 service method-action: GetStorageNodeInfo urn:zorv-com:cloud:mansvc:17.5.0/GetStorageNodeInfo

//gsoap repsvc service name: ReportingService
//gsoap repsvc service style: document
//gsoap repsvc service encoding: literal
//gsoap repsvc service location: @@SERVICE_URI@@
//gsoap repsvc service method-action: SendAccountCommand urn:zorv-com:cloud:repsvc/SendAccountCommand
//gsoap repsvc service method-action: EnumerateAccountBackupFiles urn:zorv-com:cloud:repsvc/EnumerateAccountBackupFiles
//gsoap repsvc service method-action: EnumerateAccountRemovedBackupFiles urn:zorv-com:cloud:repsvc/EnumerateAccountRemovedBackupFiles
//gsoap repsvc service method-action: EnumerateAccountSessionErrors urn:zorv-com:cloud:repsvc/EnumerateAccountSessionErrors
//gsoap repsvc service method-action: EnumerateAccountSessions urn:zorv-com:cloud:repsvc/EnumerateAccountSessions
//gsoap repsvc service method-action: EnumerateAccountAudit urn:zorv-com:cloud:repsvc/EnumerateAccountAudit

#import "stlvector.h"
#import "stlset.h"

// Restricted simple types: the reader refuses values outside the bounds.
typedef int common__Id 1 : ;
// Sizes held in 64 bits with a lower bound of 0 and no upper bound. A reply that carries -1 in,
// say, usedStorage fails to read rather than arriving as a negative number. Members that must take
// negatives use plain LONG64, as EndCustomerPriceInfo and repsvc__SessionInfo do. Ids, above, are
// bounded below by 1, so 0 is refused wherever common__Id is used, while members declared as plain
// int take 0 and negatives.
typedef LONG64 common__Size 0 : ;
// The same range as common__Size under a name of its own. Changing this bound touches
// minimalBillAmount, each time-series dataPoint and the trial indicators' maxima, and leaves the
// sizes alone. A negative bill amount or data point fails to read.
typedef LONG64 common__LongLong 0 : ;
// No bounds. The runtime writes and reads a time_t as an xsd:dateTime text, so members of this
// type travel as dates. The reporting service's times declared as plain int (timestamp, startTime,
// backupEndTime) travel as bare numbers and are never converted.
typedef time_t common__DateTime;
// Length 0 to 4096: the empty text reads, and a text of 4097 is refused and ends the reading of
// its message. Most names, codes and messages use this type, so raising the bound here raises it
// for all of them. A single member that needs more should move to LongString or Blob instead.
typedef std::string common__String 0 : 4096;
// The same upper bound with a lower bound of 1, so an empty text is refused. Required credentials
// and names (partnerName, userName, password, authId) use it, which means an element that is
// present but empty fails to read. An optional member of this type held through a pointer is
// either absent or at least one character long.
typedef std::string common__NonEmptyString 1 : 4096;
// Up to 1048576 (1024 × 1024) long, the empty text allowed. It is used where free text can go past
// the 4096 of common__String, such as a user's emailAddress and fullname and an audit record's
// details.
typedef std::string common__LongString 0 : 1048576;
// Up to 1048576 long and never empty: a contact note's details and a notification template's body.
// A template sent with an empty body is refused where it is read.
typedef std::string common__NonEmptyLongString 1 : 1048576;
// Up to 3145728 (3 × 1048576) long: the partner detalization data's content. The whole value is
// one std::string, so a reply near this bound holds all of it at once. As a text longer than 15 it
// is charged to the reply's bound by ChargeReplyText; on a 64-bit build a content of 3145728 is
// charged as an allocator block of 3145744 bytes, plus the runtime's own copy while it passes.
typedef std::string common__Blob 0 : 3145728;
// Up to 10485760 (10 × 1048576) long, the largest bound in this file: a branding archive's
// content. It is held as the element's text in one std::string, not as a binary type, so
// SetPartnerBranding sends and GetPartnerBranding reads the archive whole in one message.
typedef std::string mansvc__ArchiveContentBlob 0 : 10485760;
typedef std::string mansvc_13_2_0__String256 0 : 256;

// Enumerations: held as their numbers, written as their texts.
enum mansvc__AccountFlag {
    // A single value. The dated account-flag types below keep Managed at 0 and add Trial at 1
    // (13.5.1) and AutoDeployed at 2 (16.7.1), so the values they share have the same numbers in
    // each and a number can be cast from one type to another. Which type a reply's flags are read
    // with follows from the operation's response type: EnumerateAccountStatistics reads the 16.7.1
    // flags.
    mansvc__AccountFlag__Managed = 0
};
enum mansvc_13_5_1__AccountFlag {
    mansvc_13_5_1__AccountFlag__Managed = 0,
    mansvc_13_5_1__AccountFlag__Trial = 1
};
enum mansvc_16_7_1__AccountFlag {
    mansvc_16_7_1__AccountFlag__Managed = 0,
    mansvc_16_7_1__AccountFlag__Trial = 1,
    mansvc_16_7_1__AccountFlag__AutoDeployed = 2
};
enum mansvc__AccountStatisticsReportFormat {
    // Numbered from 1, so 0, which value-initialization gives, is none of the formats. A request
    // built without setting format carries no valid value. The report returned holds the same
    // enumeration in its own format member.
    mansvc__AccountStatisticsReportFormat__Ascii = 1,
    mansvc__AccountStatisticsReportFormat__Csv = 2,
    mansvc__AccountStatisticsReportFormat__Html = 3,
    mansvc__AccountStatisticsReportFormat__OfficeOpenXml = 4,
    mansvc__AccountStatisticsReportFormat__Pdf = 5,
    mansvc__AccountStatisticsReportFormat__Xml = 6
};
enum mansvc__AccountStatisticsReportGranularity {
    // Also numbered from 1; the base and the 14.2.1 report requests both require it, so a
    // value-initialized request holds neither choice until granularity is set.
    mansvc__AccountStatisticsReportGranularity__SingleReportPerPartner = 1,
    mansvc__AccountStatisticsReportGranularity__AllReportsTogether = 2
};
enum mansvc_14_2_1__AccountStatisticsReportSizeFormat {
    // Three choices numbered from 1. It is used by the 14.2.1 report request, where sizeFormat
    // sits in the place the older request gives its optional sizesInBytes flag, and there it is
    // required.
    mansvc_14_2_1__AccountStatisticsReportSizeFormat__HumanReadable = 1,
    mansvc_14_2_1__AccountStatisticsReportSizeFormat__InBytes = 2,
    mansvc_14_2_1__AccountStatisticsReportSizeFormat__InGigabytes = 3
};
enum mansvc_15_0_0__AccountStatisticsSelectionMode {
    // Numbered from 1 and required in the 15.0.0 statistics query; a query left at 0 holds neither
    // mode.
    mansvc_15_0_0__AccountStatisticsSelectionMode__Merged = 1,
    mansvc_15_0_0__AccountStatisticsSelectionMode__PerInstallation = 2
};
enum mansvc__ActionPermissionAccessRight {
    // Numbered from 0 with Read at 0, so a zero value already means Read. Rights are held in a
    // std::set inside ArrayOfActionPermissionAccessRights, so one permission's rights come out
    // unique and in this numeric order, whatever order the reply lists them in.
    mansvc__ActionPermissionAccessRight__Read = 0,
    mansvc__ActionPermissionAccessRight__Create = 1,
    mansvc__ActionPermissionAccessRight__Write = 2,
    mansvc__ActionPermissionAccessRight__Delete = 3
};
enum mansvc__ActionPermissionTarget {
    // Numbered 1 to 19 without gaps. Each ActionPermission names one target with its set of
    // rights. A reply that names a target twice yields two ActionPermission items, since the list
    // of permissions is a vector, not a set.
    mansvc__ActionPermissionTarget__Account = 1,
    mansvc__ActionPermissionTarget__Location = 2,
    mansvc__ActionPermissionTarget__Partner = 3,
    mansvc__ActionPermissionTarget__Product = 4,
    mansvc__ActionPermissionTarget__User = 5,
    mansvc__ActionPermissionTarget__UserPassword = 6,
    mansvc__ActionPermissionTarget__Storage = 7,
    mansvc__ActionPermissionTarget__Invoice = 8,
    mansvc__ActionPermissionTarget__Notification = 9,
    mansvc__ActionPermissionTarget__ContactPerson = 10,
    mansvc__ActionPermissionTarget__CustomColumn = 11,
    mansvc__ActionPermissionTarget__Report = 12,
    mansvc__ActionPermissionTarget__Job = 13,
    mansvc__ActionPermissionTarget__Aggregate = 14,
    mansvc__ActionPermissionTarget__RemoteCommand = 15,
    mansvc__ActionPermissionTarget__AuditAction = 16,
    mansvc__ActionPermissionTarget__ContactNote = 17,
    mansvc__ActionPermissionTarget__RemoteInstallation = 18,
    mansvc__ActionPermissionTarget__AutoDeploymentPartnerSettings = 19
};
enum mansvc__ArchiveType {
    // Undefined at 0 and Zip at 1, so an ArchiveInfo left at its zero value declares its content
    // Undefined.
    mansvc__ArchiveType__Undefined = 0,
    mansvc__ArchiveType__Zip = 1
};
enum mansvc__AuditActionResult {
    // Undefined at 0. Audit records carry this number in result beside a text in resultName;
    // nothing in the types ties the two together.
    mansvc__AuditActionResult__Undefined = 0,
    mansvc__AuditActionResult__Succeeded = 1,
    mansvc__AuditActionResult__Restricted = 2
};
enum common__AuthenticationStage {
    // The common and mansvc authentication stages have the same values and numbers in two
    // namespaces. The common one types common__AuthenticationResponseInfo, the mansvc one
    // AuthenticateResponse. Converting between them is a cast, since the numbers agree.
    common__AuthenticationStage__NotStarted = 1,
    common__AuthenticationStage__InProgress = 2
};
enum mansvc__AuthenticationStage {
    mansvc__AuthenticationStage__NotStarted = 1,
    mansvc__AuthenticationStage__InProgress = 2
};
enum mansvc__ColumnFieldType {
    // Numbered 1 to 9. The same type tags built-in columns (ColumnInfo.valueType, required) and
    // custom columns (CustomColumnInfo.valueType, an optional pointer).
    mansvc__ColumnFieldType__String = 1,
    mansvc__ColumnFieldType__IntNumber = 2,
    mansvc__ColumnFieldType__Time = 3,
    mansvc__ColumnFieldType__RealNumber = 4,
    mansvc__ColumnFieldType__Size = 5,
    mansvc__ColumnFieldType__Status = 6,
    mansvc__ColumnFieldType__Bitmask = 7,
    mansvc__ColumnFieldType__ColorBar = 8,
    mansvc__ColumnFieldType__Count = 9
};
enum mansvc__ContactPersonType {
    // Numbered from 1 and held in sets (ArrayOfContactPersonTypes), where a type listed twice is
    // kept once. EnumerateAllContactPersons takes such a set in its request, and each contact
    // person holds one.
    mansvc__ContactPersonType__AuthorizedSigner = 1,
    mansvc__ContactPersonType__Administrative = 2,
    mansvc__ContactPersonType__Technical = 3,
    mansvc__ContactPersonType__Sales = 4
};
enum mansvc__ContactType {
    // One value per contact note (typeOfContact), numbered 1 to 4 with no Undefined; a note
    // without a type leaves its pointer null instead of holding 0.
    mansvc__ContactType__Phone = 1,
    mansvc__ContactType__Email = 2,
    mansvc__ContactType__PersonalContact = 3,
    mansvc__ContactType__InstantMessenger = 4
};
enum mansvc__EndCustomerSize {
    // Undefined at 0, then four sizes at 1 to 4. Each EndCustomerPriceInfo holds one size beside
    // its thresholds and price, and SetEndCustomerPrice sends one such record per call.
    mansvc__EndCustomerSize__Undefined = 0,
    mansvc__EndCustomerSize__Small = 1,
    mansvc__EndCustomerSize__Regular = 2,
    mansvc__EndCustomerSize__Medium = 3,
    mansvc__EndCustomerSize__Large = 4
};
enum mansvc__FeatureType {
    // Number, Boolean and String describe a feature's value, yet feature values in this file
    // travel as text: features are ArrayOfPairOfStrings of a name and a value, so a Number or
    // Boolean must be parsed from the pair's second text by whoever reads it.
    mansvc__FeatureType__Number = 1,
    mansvc__FeatureType__Boolean = 2,
    mansvc__FeatureType__String = 3
};
enum mansvc__FeatureUnits {
    // Undefined at 0. A feature's units are required in FeatureInfo, so a feature without units
    // arrives as Undefined rather than absent.
    mansvc__FeatureUnits__Undefined = 0,
    mansvc__FeatureUnits__Characters = 1,
    mansvc__FeatureUnits__Gigabytes = 2,
    mansvc__FeatureUnits__KilobitsPerSecond = 3,
    mansvc__FeatureUnits__Days = 4
};
enum mansvc_13_5_2__FennickLicenseStatus {
    // Valid and Invalid at 1 and 2, with no 0. Both license records hold status through a pointer,
    // so an absent status is a null pointer, never a zero.
    mansvc_13_5_2__FennickLicenseStatus__Valid = 1,
    mansvc_13_5_2__FennickLicenseStatus__Invalid = 2
};
enum mansvc_13_5_2__FennickLicenseType {
    // The plain license holds typeOfLicense as this enumeration, while the extended license holds
    // typeOfLicense as a NonEmptyString; code reading that member of both records needs two paths.
    mansvc_13_5_2__FennickLicenseType__Professional = 1,
    mansvc_13_5_2__FennickLicenseType__Standard = 2
};
enum storsvc__JobControlAction {
    // Undefined at 0, then five actions. ControlJob sends one action with one job id per call, and
    // its reply type has no members.
    storsvc__JobControlAction__Undefined = 0,
    storsvc__JobControlAction__Approve = 1,
    storsvc__JobControlAction__Cancel = 2,
    storsvc__JobControlAction__Restart = 3,
    storsvc__JobControlAction__Finalize = 4,
    storsvc__JobControlAction__Close = 5
};
enum storsvc__JobFlag {
    // A single value at 0, held in a set: a job's flags are either empty or hold Finished once,
    // however often the reply repeats it.
    storsvc__JobFlag__Finished = 0
};
enum mansvc__NotificationRuleEntity {
    // Four entities at 1 to 4. The base, 13.2.0, 14.1.0 and 15.0.0 rules use this type; only the
    // 15.0.1 rule uses the wider one below.
    mansvc__NotificationRuleEntity__Account = 1,
    mansvc__NotificationRuleEntity__Partner = 2,
    mansvc__NotificationRuleEntity__Storage = 3,
    mansvc__NotificationRuleEntity__User = 4
};
enum mansvc_15_0_1__NotificationRuleEntity {
    // Keeps 1 to 4 as they are and adds PartnerWithAccounts at 5, so a rule's entity read with the
    // older type keeps its number when cast to this one.
    mansvc_15_0_1__NotificationRuleEntity__Account = 1,
    mansvc_15_0_1__NotificationRuleEntity__Partner = 2,
    mansvc_15_0_1__NotificationRuleEntity__Storage = 3,
    mansvc_15_0_1__NotificationRuleEntity__User = 4,
    mansvc_15_0_1__NotificationRuleEntity__PartnerWithAccounts = 5
};
enum mansvc__NotificationRulePredicate {
    // Seven predicates numbered 1 to 7. Every dated rule type in this file uses this one
    // enumeration, so its predicates are the same across them.
    mansvc__NotificationRulePredicate__New = 1,
    mansvc__NotificationRulePredicate__Deleted = 2,
    mansvc__NotificationRulePredicate__True = 3,
    mansvc__NotificationRulePredicate__False = 4,
    mansvc__NotificationRulePredicate__Changed = 5,
    mansvc__NotificationRulePredicate__TrueToFalse = 6,
    mansvc__NotificationRulePredicate__FalseToTrue = 7
};
enum mansvc__NotificationTransportType {
    // Smtp and AmazonSes at 1 and 2. A rule names the transport type it uses, a transport has one
    // type, and LookupTransport takes a partner id with one of these types.
    mansvc__NotificationTransportType__Smtp = 1,
    mansvc__NotificationTransportType__AmazonSes = 2
};
enum mansvc__OsType {
    mansvc__OsType__Undefined = 0,
    mansvc__OsType__Workstation = 1,
    mansvc__OsType__Server = 2
};
enum mansvc__PartnerAction {
    // Six actions numbered 1 to 6. ChangePartnerState sends one with a partner id, and its reply
    // gives the resulting PartnerState. EnumeratePartnerStateTransitions returns triples of old
    // state, action and new state made of this type and PartnerState.
    mansvc__PartnerAction__Reject = 1,
    mansvc__PartnerAction__ApproveForTrial = 2,
    mansvc__PartnerAction__ApproveForProduction = 3,
    mansvc__PartnerAction__ApplyForProduction = 4,
    mansvc__PartnerAction__Deactivate = 5,
    mansvc__PartnerAction__Expire = 6
};
enum mansvc__PartnerDepth {
    // Two depths at 1 and 2; EnumerateBillingContactPersons requires one. Each constant's spelling
    // gives the text it travels as, so it must stay as written.
    mansvc__PartnerDepth__FullyRecursive = 1,
    mansvc__PartnerDepth__ImmediateChilrenOnly = 2
};
enum mansvc__PartnerFlag {
    // The partner-flag types grow by appending: 13.2.0 adds UnsubscribedFromTrialNotifications at
    // 3 and 16.3.1 adds CanInvoiceOthers at 4, each keeping the numbers before it. Which set a
    // partner's flags use depends on the PartnerInfo form: the 16.3.1, 16.4.0 and 16.9.0 partners
    // use the 16.3.1 flags.
    mansvc__PartnerFlag__HasCustomBranding = 1,
    mansvc__PartnerFlag__HasCustomUpdatePackages = 2
};
enum mansvc_13_2_0__PartnerFlag {
    mansvc_13_2_0__PartnerFlag__HasCustomBranding = 1,
    mansvc_13_2_0__PartnerFlag__HasCustomUpdatePackages = 2,
    mansvc_13_2_0__PartnerFlag__UnsubscribedFromTrialNotifications = 3
};
enum mansvc_16_3_1__PartnerFlag {
    mansvc_16_3_1__PartnerFlag__HasCustomBranding = 1,
    mansvc_16_3_1__PartnerFlag__HasCustomUpdatePackages = 2,
    mansvc_16_3_1__PartnerFlag__UnsubscribedFromTrialNotifications = 3,
    mansvc_16_3_1__PartnerFlag__CanInvoiceOthers = 4
};
enum mansvc__PartnerLevel {
    // Numbered with a gap: 2 is not a named value here. The 13.2.0 levels fill it with SubRoot and
    // the 16.9.0 levels add Site at 7; a level cast between these types keeps its number.
    mansvc__PartnerLevel__Root = 1,
    mansvc__PartnerLevel__Distributor = 3,
    mansvc__PartnerLevel__SubDistributor = 4,
    mansvc__PartnerLevel__Reseller = 5,
    mansvc__PartnerLevel__EndCustomer = 6
};
enum mansvc_13_2_0__PartnerLevel {
    mansvc_13_2_0__PartnerLevel__Root = 1,
    mansvc_13_2_0__PartnerLevel__SubRoot = 2,
    mansvc_13_2_0__PartnerLevel__Distributor = 3,
    mansvc_13_2_0__PartnerLevel__SubDistributor = 4,
    mansvc_13_2_0__PartnerLevel__Reseller = 5,
    mansvc_13_2_0__PartnerLevel__EndCustomer = 6
};
enum mansvc_16_9_0__PartnerLevel {
    mansvc_16_9_0__PartnerLevel__Root = 1,
    mansvc_16_9_0__PartnerLevel__SubRoot = 2,
    mansvc_16_9_0__PartnerLevel__Distributor = 3,
    mansvc_16_9_0__PartnerLevel__SubDistributor = 4,
    mansvc_16_9_0__PartnerLevel__Reseller = 5,
    mansvc_16_9_0__PartnerLevel__EndCustomer = 6,
    mansvc_16_9_0__PartnerLevel__Site = 7
};
enum mansvc_13_5_0__PartnerMailingOption {
    // Undefined at 0, then three options. It appears in the 13.5.0 partner and every later partner
    // form in this file, always as an optional pointer.
    mansvc_13_5_0__PartnerMailingOption__Undefined = 0,
    mansvc_13_5_0__PartnerMailingOption__IncludeAll = 1,
    mansvc_13_5_0__PartnerMailingOption__IncludeOnlyRoot = 2,
    mansvc_13_5_0__PartnerMailingOption__ExcludeAll = 3
};
enum mansvc__PartnerPrivilege {
    // Undefined at 0, then three privileges. Every PartnerInfo form in this file uses this one
    // type for privilege.
    mansvc__PartnerPrivilege__Undefined = 0,
    mansvc__PartnerPrivilege__Regular = 1,
    mansvc__PartnerPrivilege__Education = 2,
    mansvc__PartnerPrivilege__Charity = 3
};
enum mansvc__PartnerServiceType {
    // Numbered 1 to 3 with no Undefined. A partner holds its own serviceType as one value and its
    // childServiceTypes as a set, where each type is kept once and the set comes out in this
    // numeric order.
    mansvc__PartnerServiceType__AllInclusive = 1,
    mansvc__PartnerServiceType__FullService = 2,
    mansvc__PartnerServiceType__SoftwareOnly = 3
};
enum mansvc__PartnerState {
    // Undefined at 0, then seven states at 1 to 7. The numbers are not an order of progress:
    // InTrial is 4, after Rejected at 3. Transitions and state-change records hold old and new
    // states of this one type.
    mansvc__PartnerState__Undefined = 0,
    mansvc__PartnerState__Registered = 1,
    mansvc__PartnerState__InProduction = 2,
    mansvc__PartnerState__Rejected = 3,
    mansvc__PartnerState__InTrial = 4,
    mansvc__PartnerState__NotActive = 5,
    mansvc__PartnerState__WaitingForProduction = 6,
    mansvc__PartnerState__Expired = 7
};
enum mansvc__PartnerUrlType {
    // Undefined at 0, then four kinds of link. GetPartnerUrl and SetPartnerUrl take a partner and
    // one kind, and EnumeratePartnerUrls returns kind and URL pairs.
    mansvc__PartnerUrlType__Undefined = 0,
    mansvc__PartnerUrlType__Logo = 1,
    mansvc__PartnerUrlType__PresentationDownload = 2,
    mansvc__PartnerUrlType__DedicatedQuoteModel = 3,
    mansvc__PartnerUrlType__SharedQuoteModel = 4
};
enum mansvc__PartnerWeight {
    // Undefined at 0, then five weights at 1 to 5; every partner form holds it through an optional
    // pointer.
    mansvc__PartnerWeight__Undefined = 0,
    mansvc__PartnerWeight__Dynamic = 1,
    mansvc__PartnerWeight__Registered = 2,
    mansvc__PartnerWeight__Bronze = 3,
    mansvc__PartnerWeight__Silver = 4,
    mansvc__PartnerWeight__Gold = 5
};
enum mansvc__PlanningStatus {
    // Planned and Done at 1 and 2, with no 0. A contact note holds it through a pointer, so a note
    // without a planning status has a null pointer, not a zero.
    mansvc__PlanningStatus__Planned = 1,
    mansvc__PlanningStatus__Done = 2
};
enum mansvc_13_2_0__RuleFlags {
    // The 13.2.0 rule flags have one value; the 14.1.0 flags keep it at 1 and add EventBased at 2.
    // The 14.1.0, 15.0.0 and 15.0.1 rules all hold their flags in the 14.1.0 set.
    mansvc_13_2_0__RuleFlags_SelectedForRegistration = 1
};
enum mansvc_14_1_0__RuleFlags {
    mansvc_14_1_0__RuleFlags_SelectedForRegistration = 1,
    mansvc_14_1_0__RuleFlags_EventBased = 2
};
enum mansvc_14_0_0__StatisticsAggregateEntity {
    // Account at 0 and Partner at 1. The 14.0.0 aggregate descriptor requires entity, so a
    // descriptor left at its zero value describes accounts.
    mansvc_14_0_0__StatisticsAggregateEntity__Account = 0,
    mansvc_14_0_0__StatisticsAggregateEntity__Partner = 1
};
enum mansvc_15_0_0__StatisticsType {
    // Backup and Restore at 1 and 2, with no 0. The 15.0.0 and 15.0.1 rules require statType, so a
    // rule value-initialized to 0 holds neither kind.
    mansvc_15_0_0__Backup = 1,
    mansvc_15_0_0__Restore = 2
};
enum mansvc__StorageNodeMode {
    // Undefined at 0, Operable at 1, OutOfService at 2. A node's mode travels in
    // StorageNodeModeInfo beside an optional message, and UpdateStorageNodeMode sends the same
    // pair for one node.
    mansvc__StorageNodeMode__Undefined = 0,
    mansvc__StorageNodeMode__Operable = 1,
    mansvc__StorageNodeMode__OutOfService = 2
};

// Complex types and message elements.
struct common__ApplicationInfo {
    // Both members are required and non-empty, so an application without a version text is refused
    // where it is read. mansvc__ApplicationInfo below has the same shape in the mansvc namespace.
    common__NonEmptyString name 1;
    common__NonEmptyString version 1;
};
struct common__DoubleCkeckedApprovalInfo {
    // The approval's text, non-empty. The requests that carry an approval hold it through a
    // pointer, so no approval means no element at all rather than an empty message.
    common__NonEmptyString message 1;
};
struct common__AuthenticationRequestInfo {
    // The common namespace's form of an authentication request: the same members in the same order
    // as mansvc__AuthenticateRequest, all required but the approval.
    common__NonEmptyString partnerName 1;
    common__NonEmptyString userName 1;
    common__NonEmptyString password 1;
    struct common__ApplicationInfo applicationInfo 1;
    struct common__DoubleCkeckedApprovalInfo *approvalInfo 0;
    common__NonEmptyString host 1;
};
struct common__AuthenticationResponseInfo {
    // Both required. authId here is a common__String and may be empty, unlike the NonEmptyString
    // authId a status request sends, which refuses an empty text.
    enum common__AuthenticationStage authenticationStage 1;
    common__String authId 1;
};
struct common__DoubleCheckedLoginStatusRequestInfo {
    common__NonEmptyString partnerName 1;
    common__NonEmptyString userName 1;
    common__NonEmptyString password 1;
    common__NonEmptyString authId 1;
};
struct common__OperationResult {
    // The service's result in the common namespace. It travels in a fault's detail
    // (SOAP_ENV__Detail.operationResult). errorCode is a required plain int; errorMessage is
    // optional and, being a plain std::string, has no length bound.
    int errorCode 1;
    std::string errorMessage 0;
};
struct storsvc__ArrayOfJobFlags {
    // Each flag read is inserted into the set, which drops repeats; each node the reader adds is
    // charged to the reply's bound (ChargeReplySetNode, 48 bytes a node), so three distinct flags
    // cost 144 bytes.
    std::set<enum storsvc__JobFlag> string 0;
};
struct storsvc__JobExecutionInfo {
    // Every member optional. percent and finalizationCode are plain ints with no bound, so a
    // percent above 100 or below 0 reads as sent.
    int *percent 0;
    common__String *message 0;
    int *finalizationCode 0;
};
struct storsvc__JobSpecification {
    // All three members optional. AddRootJob still requires the specification element itself, so a
    // request may carry a specification with none of them.
    common__NonEmptyString *type 0;
    common__String *parameters 0;
    common__DateTime *startAtTime 0;
};
struct storsvc__JobInfo {
    // Every member optional. Ids typed common__Id refuse values below 1, but parentJobId,
    // executorId and ordinal are plain ints, so a job can report 0 or a negative number there
    // without the reply failing.
    common__Id *id 0;
    common__Id *rootJobId 0;
    int *parentJobId 0;
    common__Id *partnerId 0;
    common__Id *initiatorUserId 0;
    common__NonEmptyString *executorType 0;
    common__NonEmptyString *approvalPolicy 0;
    common__NonEmptyString *dispatchPolicy 0;
    int *executorId 0;
    // The job's state is free text here, not an enumeration: any non-empty text up to 4096 reads.
    common__NonEmptyString *state 0;
    struct storsvc__ArrayOfJobFlags *flags 0;
    int *ordinal 0;
    common__DateTime *creationTime 0;
    common__DateTime *finalizationTime 0;
    common__DateTime *executionStartTime 0;
    common__DateTime *lastExecutionActivityTime 0;
    struct storsvc__JobExecutionInfo *executionInfo 0;
    struct storsvc__JobSpecification *specification 0;
};
struct storsvc__ArrayOfJobInfo {
    // Items are appended in reply order. The list's storage grows one item at a time up to 8 and
    // by half beyond (NextReplyListCapacity), each growth charged against the reply's bound before
    // the move: 20 jobs take capacities 1 to 8, then 12, 18 and 27.
    std::vector<struct storsvc__JobInfo> jobInfo 0;
};
struct storsvc__JobTypeDescriptor {
    // Both required and non-empty; the executor type and job type are free texts, and the same
    // executorType text appears in JobInfo.
    common__NonEmptyString executorType 1;
    common__NonEmptyString jobType 1;
};
struct storsvc__ArrayOfJobTypeDescriptor {
    std::vector<struct storsvc__JobTypeDescriptor> descriptor 0;
};
struct mansvc_16_2_1__CancelAuthenticationRequest {
    // The three 16.2.1 double-check requests each hold only this non-empty authenticationTaskId.
    // Cancel and Push return replies without members; GetDoubleCheckAuthenticationStatus returns a
    // status.
    common__NonEmptyString authenticationTaskId 1;
};
struct mansvc_16_2_1__GetDoubleCheckAuthenticationStatusRequest {
    common__NonEmptyString authenticationTaskId 1;
};
struct mansvc_16_2_1__PushDoubleCheckNotificationRequest {
    common__NonEmptyString authenticationTaskId 1;
};
struct mansvc_16_3_0__PartnerUsersLoginInfo {
    // All three required. Here the login times are plain DateTime values, while the 15.11.0 form
    // holds them through pointers that may be nil; partnerId refuses ids below 1.
    common__DateTime firstLoginTime 1;
    common__DateTime lastLoginTime 1;
    common__Id partnerId 1;
};
struct mansvc_16_3_0__ArrayOfPartnerUsersLoginInfo {
    // Declared with at least one item, unlike most lists in this file, which are declared with
    // none.
    std::vector<struct mansvc_16_3_0__PartnerUsersLoginInfo> partnerUsersLoginInfo 1;
};
struct mansvc_16_3_0__EnumeratePartnerUsersLoginTimesRequest {
    // A set of at least one partner id. A repeated id is sent once, and the ids are written in
    // ascending order whatever order they were inserted in.
    std::set<common__Id> partnerId 1;
};
struct mansvc__ArrayOfPartnerServiceTypes {
    // Each item travels in an element named string, as in the other flag sets here; the items
    // themselves are enumeration values held as numbers.
    std::set<enum mansvc__PartnerServiceType> string 0;
};
struct mansvc_16_3_1__ArrayOfPartnerFlags {
    std::set<enum mansvc_16_3_1__PartnerFlag> string 0;
};
struct mansvc__PostAddressInfo {
    // Every part of the address optional and up to 4096 long; an address with none of them writes
    // an empty element.
    common__String *country 0;
    common__String *state 0;
    common__String *district 0;
    common__String *city 0;
    common__String *zipCode 0;
    common__String *address 0;
};
struct mansvc__PartnerCompanyInfo {
    // postAddress is required even when all its members are absent, so a company always writes at
    // least an empty address element. The other members are optional pointers.
    struct mansvc__PostAddressInfo postAddress 1;
    common__String *phoneNumber 0;
    common__String *faxNumber 0;
    common__String *websiteAddress 0;
    common__String *legalCompanyName 0;
    common__String *chamberOfCommerceNumber 0;
    common__String *vatNumber 0;
    common__String *bankAccountNumber 0;
    // A plain int, not an id, so 0 reads here; it refers to a contact person the partner names for
    // billing.
    int *billingContactPersonId 0;
};
struct mansvc__AdvancedPartnerPropertiesInfo {
    // Two required plain ints, so 0 reads in either. This form has no partner id; the WithId form
    // below adds one for lists.
    int regionId 1;
    int responsibleUserId 1;
};
struct mansvc_15_11_0__PartnerProperty {
    // Both required; either may be empty, since both are common__String.
    common__String name 1;
    common__String value 1;
};
struct mansvc_15_11_0__ExternalPartnerPropertiesInfo {
    // The 15.11.0 form has no partnerId, which the 13.2.0 form requires, and adds a list of name
    // and value properties. Where the partner must be named,
    // ExternalPartnerPropertiesInfoWithPartnerId or the request's own partnerId carries it.
    int *greatPlainsId 0;
    common__String *advCode 0;
    common__String *locCode 0;
    int *channelPartnerId 0;
    mansvc_13_2_0__String256 *searchTerm 0;
    std::vector<struct mansvc_15_11_0__PartnerProperty> partnerProperty 0;
};
struct mansvc__PairOfStrings {
    // first must be non-empty, second may be empty: a feature or statistics item with an empty
    // value reads, one with an empty name does not.
    common__NonEmptyString first 1;
    common__String second 1;
};
struct mansvc__ArrayOfPairOfStrings {
    // Used for features, features restrictions and statistics items. Order and repeats are kept as
    // sent: it is a vector, so two pairs with the same first text both stay. A pair of short texts
    // is the dense row the reply bound charges per item of list storage.
    std::vector<struct mansvc__PairOfStrings> pair 0;
};
struct mansvc_16_3_1__PartnerInfo {
    // Adds advancedPartnerProperties, externalPartnerProperties (15.11.0 form),
    // featuresRestrictions and mailingOption to the base partner and uses the 16.3.1 flags. It has
    // no greatPlainsId of its own; that number travels inside externalPartnerProperties.
    common__Id *id 0;
    // parentId is a plain int, unlike id, so a reply may carry 0 or a negative parent here without
    // failing.
    int *parentId 0;
    common__NonEmptyString *name 0;
    enum mansvc_13_2_0__PartnerLevel *level 0;
    enum mansvc__PartnerPrivilege *privilege 0;
    struct mansvc__ArrayOfPartnerServiceTypes *childServiceTypes 0;
    enum mansvc__PartnerServiceType *serviceType 0;
    enum mansvc__PartnerState *state 0;
    enum mansvc__PartnerWeight *weight 0;
    common__Id *locationId 0;
    struct mansvc_16_3_1__ArrayOfPartnerFlags *flags 0;
    common__String *updatePackagesMaxAllowedVersion 0;
    common__String *externalCode 0;
    // The only required member: a partner record always writes company, and with it postAddress,
    // even when everything else is left out.
    struct mansvc__PartnerCompanyInfo company 1;
    common__String *comment 0;
    common__LongLong *minimalBillAmount 0;
    common__DateTime *trialRegistrationTime 0;
    common__DateTime *trialExpirationTime 0;
    common__String *mailFrom 0;
    struct mansvc__AdvancedPartnerPropertiesInfo *advancedPartnerProperties 0;
    struct mansvc_15_11_0__ExternalPartnerPropertiesInfo *externalPartnerProperties 0;
    struct mansvc__ArrayOfPairOfStrings *featuresRestrictions 0;
    enum mansvc_13_5_0__PartnerMailingOption *mailingOption 0;
};
struct mansvc_16_3_1__AddPartnerRequest {
    struct mansvc_16_3_1__PartnerInfo partnerInfo 1;
    // Optional and not a pointer; the bool is held with the partner in the request.
    bool createDefaultAccount 0;
};
struct mansvc_16_3_1__ArrayOfPartnerInfo {
    std::vector<struct mansvc_16_3_1__PartnerInfo> partnerInfo 0;
};
struct mansvc_16_3_1__RemovedPartnerInfo {
    // Wraps a whole partner record with its removal time and isReal, all three required. The
    // 15.12.0 form holds the older 13.5.0 partner and has no isReal.
    struct mansvc_16_3_1__PartnerInfo partnerInfo 1;
    common__DateTime removalTime 1;
    bool isReal 1;
};
struct mansvc_16_3_1__ArrayOfRemovedPartnerInfo {
    // The 16.3.1 list may be empty; the 15.12.0, 16.4.0 and 16.9.0 lists are declared with at
    // least one item.
    std::vector<struct mansvc_16_3_1__RemovedPartnerInfo> partnerInfo 0;
};
struct mansvc__ArrayOfActionPermissionAccessRights {
    std::set<enum mansvc__ActionPermissionAccessRight> string 0;
};
struct mansvc__ActionPermission {
    // rights is required, but its set may be empty, so a permission can name a target with no
    // rights at all.
    enum mansvc__ActionPermissionTarget entity 1;
    struct mansvc__ArrayOfActionPermissionAccessRights rights 1;
};
struct mansvc__ArrayOfActionPermissions {
    std::vector<struct mansvc__ActionPermission> actionPermission 0;
};
struct mansvc__ColumnInfo {
    // All three required; shortName and name must be non-empty.
    common__NonEmptyString shortName 1;
    common__NonEmptyString name 1;
    enum mansvc__ColumnFieldType valueType 1;
};
struct mansvc__ArrayOfColumns {
    std::vector<struct mansvc__ColumnInfo> column 0;
};
struct mansvc__UserInfo {
    // partnerId is the only required member; the 16.4.1 form makes even that optional. id and
    // roleId are ids, so a present value below 1 is refused.
    common__Id *id 0;
    common__Id partnerId 1;
    common__NonEmptyString *name 0;
    common__NonEmptyString *password 0;
    common__Id *roleId 0;
    // A pointer to bool, so absent, true and false are three distinct states for whoever reads the
    // record.
    bool *doubleCheckedEnabled 0;
    common__String *doubleCheckedUserName 0;
    common__LongString *emailAddress 0;
};
struct mansvc__ArrayOfUserInfo {
    std::vector<struct mansvc__UserInfo> userInfo 0;
};
struct mansvc__RegionInfo {
    // id optional, name required and non-empty.
    common__Id *id 0;
    common__NonEmptyString name 1;
};
struct mansvc__ArrayOfRegionInfo {
    std::vector<struct mansvc__RegionInfo> regionInfo 0;
};
struct mansvc_16_3_1__CloudInfo {
    // Four optional lists, the root partner (required) and the root's parent (optional). The
    // 16.4.1 and 16.9.0 forms add a required isDirectDebtorPartner and hold newer user and partner
    // records.
    struct mansvc__ArrayOfActionPermissions *permissions 0;
    struct mansvc__ArrayOfColumns *columns 0;
    struct mansvc__ArrayOfUserInfo *users 0;
    struct mansvc__ArrayOfRegionInfo *regions 0;
    struct mansvc_16_3_1__PartnerInfo rootPartnerInfo 1;
    struct mansvc_16_3_1__PartnerInfo *rootParentPartnerInfo 0;
};
struct mansvc_16_3_1__EnumeratePartnersResponse {
    // partners is required but its list may be empty, so an empty answer still carries the
    // partners element.
    struct mansvc_16_3_1__ArrayOfPartnerInfo partners 1;
};
struct mansvc_16_3_1__EnumerateRemovedPartnersResponse {
    struct mansvc_16_3_1__ArrayOfRemovedPartnerInfo partners 1;
};
struct mansvc_16_3_1__GetCloudInfoResponse {
    struct mansvc_16_3_1__CloudInfo cloudInfo 1;
};
struct mansvc_16_3_1__GetPartnerInfoByIdResponse {
    struct mansvc_16_3_1__PartnerInfo partnerInfo 1;
};
struct mansvc_16_3_1__GetPartnerInfoResponse {
    struct mansvc_16_3_1__PartnerInfo partnerInfo 1;
};
struct mansvc_16_3_1__ModifyPartnerRequest {
    struct mansvc_16_3_1__PartnerInfo partnerInfo 1;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc_16_4_0__PartnerInfo {
    // The 16.3.1 partner with registrationOrigin appended last. The 16.9.0 form differs from it
    // only in the type of level, which there admits Site at 7.
    common__Id *id 0;
    int *parentId 0;
    common__NonEmptyString *name 0;
    enum mansvc_13_2_0__PartnerLevel *level 0;
    enum mansvc__PartnerPrivilege *privilege 0;
    struct mansvc__ArrayOfPartnerServiceTypes *childServiceTypes 0;
    enum mansvc__PartnerServiceType *serviceType 0;
    enum mansvc__PartnerState *state 0;
    enum mansvc__PartnerWeight *weight 0;
    common__Id *locationId 0;
    struct mansvc_16_3_1__ArrayOfPartnerFlags *flags 0;
    common__String *updatePackagesMaxAllowedVersion 0;
    common__String *externalCode 0;
    struct mansvc__PartnerCompanyInfo company 1;
    common__String *comment 0;
    common__LongLong *minimalBillAmount 0;
    common__DateTime *trialRegistrationTime 0;
    common__DateTime *trialExpirationTime 0;
    common__String *mailFrom 0;
    struct mansvc__AdvancedPartnerPropertiesInfo *advancedPartnerProperties 0;
    struct mansvc_15_11_0__ExternalPartnerPropertiesInfo *externalPartnerProperties 0;
    struct mansvc__ArrayOfPairOfStrings *featuresRestrictions 0;
    enum mansvc_13_5_0__PartnerMailingOption *mailingOption 0;
    // Optional and last in the record, after mailingOption.
    common__String *registrationOrigin 0;
};
struct mansvc_16_4_0__ArrayOfPartnerInfo {
    std::vector<struct mansvc_16_4_0__PartnerInfo> partnerInfo 0;
};
struct mansvc_16_4_0__RemovedPartnerInfo {
    struct mansvc_16_4_0__PartnerInfo partnerInfo 1;
    common__DateTime removalTime 1;
    bool isReal 1;
};
struct mansvc_16_4_0__ArrayOfRemovedPartnerInfo {
    // Declared with at least one item: a reply that holds the element with no partner in it does
    // not meet the declaration.
    std::vector<struct mansvc_16_4_0__RemovedPartnerInfo> partnerInfo 1;
};
struct mansvc_16_4_0__EnumeratePartnersResponse {
    struct mansvc_16_4_0__ArrayOfPartnerInfo partners 1;
};
struct mansvc_16_4_0__EnumerateRemovedPartnersResponse {
    struct mansvc_16_4_0__ArrayOfRemovedPartnerInfo partners 1;
};
struct mansvc_16_4_0__GetPartnerInfoByIdResponse {
    struct mansvc_16_4_0__PartnerInfo partnerInfo 1;
};
struct mansvc_16_4_0__GetPartnerInfoResponse {
    struct mansvc_16_4_0__PartnerInfo partnerInfo 1;
};
struct mansvc_16_4_1__UserInfo {
    // Every member optional, partnerId included, with fullname added. ModifyUser sends this form
    // and may send a user without partnerId, while AddUser sends the 15.0.0 form, where partnerId
    // is required.
    common__Id *id 0;
    common__Id *partnerId 0;
    common__NonEmptyString *name 0;
    common__NonEmptyString *password 0;
    common__Id *roleId 0;
    bool *doubleCheckedEnabled 0;
    common__String *doubleCheckedUserName 0;
    common__LongString *emailAddress 0;
    common__LongString *fullname 0;
};
struct mansvc_16_4_1__ArrayOfUserInfo {
    std::vector<struct mansvc_16_4_1__UserInfo> userInfo 0;
};
struct mansvc_16_4_1__CloudInfo {
    struct mansvc__ArrayOfActionPermissions *permissions 0;
    struct mansvc__ArrayOfColumns *columns 0;
    struct mansvc_16_4_1__ArrayOfUserInfo *users 0;
    struct mansvc__ArrayOfRegionInfo *regions 0;
    struct mansvc_16_4_0__PartnerInfo rootPartnerInfo 1;
    struct mansvc_16_4_0__PartnerInfo *rootParentPartnerInfo 0;
    // Required: a cloud-info reply of the 16.4.1 form without this flag does not meet its
    // declaration.
    bool isDirectDebtorPartner 1;
};
struct mansvc_16_4_1__GetCloudInfoResponse {
    struct mansvc_16_4_1__CloudInfo cloudInfo 1;
};
struct mansvc_16_4_1__ModifyUserRequest {
    struct mansvc_16_4_1__UserInfo userInfo 1;
};
struct mansvc_16_7_1__ArrayOfAccountFlags {
    std::set<enum mansvc_16_7_1__AccountFlag> string 0;
};
struct mansvc_16_7_1__AccountStatisticsInfo {
    // The ids and flags are optional; the statistics themselves are required, as name and value
    // pairs in which each value is text whatever its column holds.
    common__Id *accountId 0;
    common__Id *partnerId 0;
    struct mansvc_16_7_1__ArrayOfAccountFlags *flags 0;
    struct mansvc__ArrayOfPairOfStrings accountStatisticsInfoItem 1;
};
struct mansvc_16_7_1__ArrayOfAccountStatisticsInfo {
    std::vector<struct mansvc_16_7_1__AccountStatisticsInfo> accountStatisticsInfo 0;
};
struct mansvc_16_7_1__GetAutoLoginUrlRequest {
    // partnerId must be 1 or more; the reply carries its url through an optional pointer.
    common__Id partnerId 1;
    common__String *nameOrEmail 0;  // required, may be nil
};
struct mansvc_16_9_0__PartnerInfo {
    common__Id *id 0;
    int *parentId 0;
    common__NonEmptyString *name 0;
    enum mansvc_16_9_0__PartnerLevel *level 0;
    enum mansvc__PartnerPrivilege *privilege 0;
    struct mansvc__ArrayOfPartnerServiceTypes *childServiceTypes 0;
    enum mansvc__PartnerServiceType *serviceType 0;
    enum mansvc__PartnerState *state 0;
    enum mansvc__PartnerWeight *weight 0;
    common__Id *locationId 0;
    struct mansvc_16_3_1__ArrayOfPartnerFlags *flags 0;
    common__String *updatePackagesMaxAllowedVersion 0;
    common__String *externalCode 0;
    struct mansvc__PartnerCompanyInfo company 1;
    common__String *comment 0;
    common__LongLong *minimalBillAmount 0;
    common__DateTime *trialRegistrationTime 0;
    common__DateTime *trialExpirationTime 0;
    common__String *mailFrom 0;
    struct mansvc__AdvancedPartnerPropertiesInfo *advancedPartnerProperties 0;
    struct mansvc_15_11_0__ExternalPartnerPropertiesInfo *externalPartnerProperties 0;
    struct mansvc__ArrayOfPairOfStrings *featuresRestrictions 0;
    enum mansvc_13_5_0__PartnerMailingOption *mailingOption 0;
    common__String *registrationOrigin 0;
};
struct mansvc_16_9_0__AddPartnerRequest {
    // Taken by both AddPartner and AddPartnerEx; the two operations differ only in their replies.
    struct mansvc_16_9_0__PartnerInfo partnerInfo 1;
    bool createDefaultAccount 0;
};
struct mansvc_16_9_0__ArrayOfPartnerInfo {
    std::vector<struct mansvc_16_9_0__PartnerInfo> partnerInfo 0;
};
struct mansvc_16_9_0__RemovedPartnerInfo {
    struct mansvc_16_9_0__PartnerInfo partnerInfo 1;
    common__DateTime removalTime 1;
    bool isReal 1;
};
struct mansvc_16_9_0__ArrayOfRemovedPartnerInfo {
    std::vector<struct mansvc_16_9_0__RemovedPartnerInfo> partnerInfo 1;
};
struct mansvc_16_9_0__CloudInfo {
    // The form GetCloudInfo reads: users in the 16.4.1 form, where each user may carry fullname
    // and may lack partnerId, and the root partner in the 16.9.0 form.
    struct mansvc__ArrayOfActionPermissions *permissions 0;
    struct mansvc__ArrayOfColumns *columns 0;
    struct mansvc_16_4_1__ArrayOfUserInfo *users 0;
    struct mansvc__ArrayOfRegionInfo *regions 0;
    struct mansvc_16_9_0__PartnerInfo rootPartnerInfo 1;
    struct mansvc_16_9_0__PartnerInfo *rootParentPartnerInfo 0;
    bool isDirectDebtorPartner 1;
};
struct mansvc_16_9_0__ModifyPartnerRequest {
    // The partner record and an optional flag; ModifyPartner's reply is the member-less
    // mansvc__EmptyResponse.
    struct mansvc_16_9_0__PartnerInfo partnerInfo 1;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc_17_5_0__AccountNodeInfo {
    // id is an optional common__Id, while accountId and storageNodeId are required plain ints.
    // AddAccountNode's reply returns an id in an element named accounNodeId, the same name
    // RemoveAccountNode's request uses.
    common__Id *id 0;
    int accountId 1;
    int storageNodeId 1;
    common__NonEmptyString *storageNodeGuid 0;
    // The node's role is free non-empty text, not an enumeration.
    common__NonEmptyString nodeRole 1;
    bool isLocked 1;
    int *priority 0;
    // Optional and non-negative when present; a reserved size of -1 is refused.
    common__Size *reservedStorage 0;
};
struct mansvc_17_5_0__AddAccountNodeRequest {
    struct mansvc_17_5_0__AccountNodeInfo accountNodeInfo 1;
};
struct mansvc_17_5_0__GetStorageNodeInfoRequest {
    // One required id; the reply holds the 15.7.0 node record, which includes privilegedStorage.
    common__Id storageNodeId 1;
};
struct mansvc_17_5_0__RemoveAccountNodeRequest {
    common__Id accounNodeId 1;
};
struct mansvc__AccountInfo {
    // Every member optional. Later forms add accountGroupId (13.5.1), storageId (14.1.0) and
    // nameAlias (15.7.1, after name). token and password are NonEmptyString here, while the
    // GetAccountInfo replies carry accountToken as a common__String that may be empty.
    common__Id *id 0;
    common__NonEmptyString *name 0;
    common__NonEmptyString *password 0;
    common__NonEmptyString *token 0;
    common__Id *partnerId 0;
    common__Id *productId 0;
    common__Id *locationId 0;
    common__DateTime *creationTime 0;
    common__DateTime *expirationTime 0;
    common__Size *expectedBackupSize 0;
};
struct mansvc__ArrayOfAccountFlags {
    std::set<enum mansvc__AccountFlag> string 0;
};
struct mansvc__AccountStatisticsInfo {
    common__Id *accountId 0;
    common__Id *partnerId 0;
    struct mansvc__ArrayOfAccountFlags *flags 0;
    struct mansvc__ArrayOfPairOfStrings accountStatisticsInfoItem 1;
};
struct mansvc__ArrayOfStrings {
    // Items are plain std::string with no length bound, unlike common__String. The list carries
    // column and total names in statistics queries and the versions in
    // EnumerateAllowedUpdatePackageVersions' reply.
    std::vector<std::string> string 0;
};
struct mansvc__AccountStatisticsQuery {
    // partnerId, startRecordNumber and recordsCount are required, the two counts unsigned. filter
    // and orderBy are optional but not pointers, so an absent one is held as an empty text.
    common__Id partnerId 1;
    common__String filter 0;
    unsigned int startRecordNumber 1;
    unsigned int recordsCount 1;
    common__String orderBy 0;
    struct mansvc__ArrayOfStrings columns 0;
    struct mansvc__ArrayOfStrings totals 0;
};
struct mansvc__AccountStatisticsReportInfo {
    // format required. content is a plain std::string with no length bound, so a whole report
    // reads into one string of any size the reply's bound allows.
    enum mansvc__AccountStatisticsReportFormat format 1;
    std::string content 1;
};
struct mansvc__DownloadLinkInfo {
    // All three required and each may be empty, up to 4096 long; osType here is a text.
    common__String osName 1;
    common__String osType 1;
    common__String fileExtension 1;
};
struct mansvc__AddAccountRequest {
    // name and password are optional, and AddAccountResponse carries name, password and token
    // back. partnerId, productId and locationId are required ids of 1 or more.
    common__String *name 0;
    common__String *password 0;
    common__Id partnerId 1;
    common__Id productId 1;
    common__Id locationId 1;
    common__String *encryptionKey 0;
    common__Size *expectedBackupSize 0;
    common__DateTime *expirationTime 0;
    struct mansvc__DownloadLinkInfo *downloadLinkInfo 0;
};
struct mansvc__ContactNoteInfo {
    // Every member optional. details must be non-empty when present and may be up to 1048576 long.
    common__Id *id 0;
    common__Id *partnerId 0;
    common__Id *userId 0;
    common__DateTime *dateTime 0;
    common__Id *contactPersonId 0;
    enum mansvc__ContactType *typeOfContact 0;
    common__NonEmptyLongString *details 0;
    enum mansvc__PlanningStatus *statusOfPlanning 0;
};
struct mansvc__AddContactNoteRequest {
    struct mansvc__ContactNoteInfo contactNoteInfo 1;
};
struct mansvc__ArrayOfContactPersonTypes {
    // Items are in elements named contactPersonType, unlike the flag sets, whose items are named
    // string.
    std::set<enum mansvc__ContactPersonType> contactPersonType 0;
};
struct mansvc__ContactPersonInfo {
    // partnerId is required, the rest optional. The 13.2.0 form replaces name with title,
    // firstName, lastName and position, and the contact-person operations declared below all use
    // that form.
    common__Id *id 0;
    common__Id partnerId 1;
    struct mansvc__ArrayOfContactPersonTypes *types 0;
    common__String *name 0;
    common__String *emailAddress 0;
    common__String *phoneNumber 0;
};
struct mansvc__AddContactPersonRequest {
    struct mansvc__ContactPersonInfo contactPersonInfo 1;
};
struct mansvc__CustomColumnInfo {
    // Only partnerId is required; id, valueType and name are optional pointers.
    common__Id *id 0;
    common__Id partnerId 1;
    enum mansvc__ColumnFieldType *valueType 0;
    common__NonEmptyString *name 0;
};
struct mansvc__AddCustomColumnRequest {
    struct mansvc__CustomColumnInfo customColumnInfo 1;
};
struct mansvc__LocationInfo {
    // id optional, name required and non-empty.
    common__Id *id 0;
    common__NonEmptyString name 1;
};
struct mansvc__AddLocationRequest {
    struct mansvc__LocationInfo locationInfo 1;
};
struct mansvc__NotificationRule {
    // id and the rule's content are required, revision optional. id is a plain int, not a
    // common__Id, so 0 reads and writes; AddNotificationRule's reply returns an id typed
    // common__Id.
    int id 1;
    common__NonEmptyString name 1;
    enum mansvc__NotificationRuleEntity entity 1;
    common__Id partnerId 1;
    common__NonEmptyString expression 1;
    enum mansvc__NotificationRulePredicate predicate 1;
    // The schedule is free non-empty text up to 4096; nothing here parses it.
    common__NonEmptyString schedule 1;
    enum mansvc__NotificationTransportType transportType 1;
    common__Id templateId 1;
    // All recipients travel in one non-empty text of at most 4096; nothing here splits it into
    // addresses.
    common__NonEmptyString recipients 1;
    bool enabled 1;
    int *revision 0;
};
struct mansvc__AddNotificationRuleRequest {
    struct mansvc__NotificationRule rule 1;
};
struct mansvc__NotificationTemplate {
    // id and templateId are both required plain ints. GetNotificationTemplate takes an id;
    // GetPartnerNotificationTemplate takes a templateId with a partnerId. body is the only member
    // that may go past 4096.
    int id 1;
    int templateId 1;
    common__NonEmptyString name 1;
    common__Id partnerId 1;
    common__NonEmptyLongString body 1;
};
struct mansvc__AddNotificationTemplateRequest {
    struct mansvc__NotificationTemplate notificationTemplate 1;
};
struct mansvc__NotificationTransport {
    // parameters is one non-empty text of at most 4096; nothing here splits it.
    int id 1;
    common__Id partnerId 1;
    enum mansvc__NotificationTransportType type 1;
    common__NonEmptyString parameters 1;
};
struct mansvc__AddNotificationTransportRequest {
    struct mansvc__NotificationTransport transport 1;
};
struct mansvc__ArrayOfPartnerFlags {
    std::set<enum mansvc__PartnerFlag> string 0;
};
struct mansvc__PartnerInfo {
    // The oldest partner form: base levels without SubRoot, base flags, and no advanced, external
    // or restriction members. The base PartnerAccountStatisticsReportPair holds this form.
    common__Id *id 0;
    int *parentId 0;
    common__NonEmptyString *name 0;
    enum mansvc__PartnerLevel *level 0;
    enum mansvc__PartnerPrivilege *privilege 0;
    struct mansvc__ArrayOfPartnerServiceTypes *childServiceTypes 0;
    enum mansvc__PartnerServiceType *serviceType 0;
    enum mansvc__PartnerState *state 0;
    enum mansvc__PartnerWeight *weight 0;
    common__Id *locationId 0;
    struct mansvc__ArrayOfPartnerFlags *flags 0;
    common__String *updatePackagesMaxAllowedVersion 0;
    common__String *externalCode 0;
    struct mansvc__PartnerCompanyInfo company 1;
    common__String *comment 0;
    common__LongLong *minimalBillAmount 0;
    common__DateTime *trialRegistrationTime 0;
    common__DateTime *trialExpirationTime 0;
    common__String *mailFrom 0;
};
struct mansvc__AddPartnerRequest {
    struct mansvc__PartnerInfo partnerInfo 1;
    bool createDefaultAccount 0;
};
struct mansvc__ProductInfo {
    // id and partnerId are plain ints, so 0 reads in either. features is required, though its list
    // may be empty.
    int id 1;
    common__NonEmptyString name 1;
    int partnerId 1;
    struct mansvc__ArrayOfPairOfStrings features 1;
};
struct mansvc__AddProductRequest {
    struct mansvc__ProductInfo productInfo 1;
};
struct mansvc__AddRegionRequest {
    struct mansvc__RegionInfo regionInfo 1;
};
struct mansvc__AddRootJobRequest {
    // partnerId is a required id, executorId a required plain int, and specification is required
    // though all its members are optional.
    common__Id partnerId 1;
    struct storsvc__JobSpecification specification 1;
    int executorId 1;
};
struct mansvc__StatisticsAggregateDescriptor {
    // id is a required common__Id here, while the 14.0.0 form makes id an optional plain int and
    // adds entity, category, filter and timestamp; AddStatisticsHistoryAggregate sends the 14.0.0
    // form.
    common__Id id 1;
    common__String name 1;
    common__String unit 1;
    common__String expression 1;
};
struct mansvc__AddStatisticsHistoryAggregateRequest {
    struct mansvc__StatisticsAggregateDescriptor aggregate 1;
};
struct mansvc__AddStorageNodeRequest {
    // name, family, user, password and host are required non-empty texts; path and gatewayHost are
    // optional, non-pointer texts. The 13.5.2 form, which AddStorageNode sends, adds
    // httpGatewayHost at the end.
    common__NonEmptyString name 1;
    common__Id storageId 1;
    common__NonEmptyString family 1;
    common__NonEmptyString user 1;
    common__NonEmptyString password 1;
    common__NonEmptyString host 1;
    common__String path 0;
    common__String gatewayHost 0;
};
struct mansvc__AddStorageRequest {
    common__NonEmptyString name 1;
    common__Id partnerId 1;
    common__Id locationId 1;
};
struct mansvc__AddUserRequest {
    struct mansvc__UserInfo userInfo 1;
};
struct mansvc__AdvancedPartnerPropertiesInfoWithId {
    // The list form of the advanced properties: a required partner id in front of the same two
    // plain ints.
    common__Id partnerId 1;
    int regionId 1;
    int responsibleUserId 1;
};
struct mansvc__AggregatedStatisticsHistoryQuery {
    // from and to are required. aggregates is a list of plain int ids declared with at least one
    // item, so a query names one aggregate or more.
    common__Id partnerId 1;
    common__DateTime from 1;
    common__DateTime to 1;
    std::vector<int> aggregates 1;
};
struct mansvc__TimeSeriesPoint {
    // Both required; dataPoint refuses negatives, being a common__LongLong.
    common__DateTime timestamp 1;
    common__LongLong dataPoint 1;
};
struct mansvc__TimeSeries {
    std::vector<struct mansvc__TimeSeriesPoint> points 0;
};
struct mansvc__AggregatedStatisticsHistorySeries {
    // One required aggregate id with its series; the series' list of points may be empty.
    common__Id aggregateId 1;
    struct mansvc__TimeSeries series 1;
};
struct mansvc__ApplicationInfo {
    common__NonEmptyString name 1;
    common__NonEmptyString version 1;
};
struct mansvc__ArchiveInfo {
    // Both required: type may be Undefined (0), and content may be empty or up to 10485760 long.
    enum mansvc__ArchiveType type 1;
    mansvc__ArchiveContentBlob content 1;
};
struct mansvc__ArrayOfAccountInfo {
    std::vector<struct mansvc__AccountInfo> accountInfo 0;
};
struct mansvc__ArrayOfAccountStatisticsInfo {
    std::vector<struct mansvc__AccountStatisticsInfo> accountStatisticsInfo 0;
};
struct mansvc__ArrayOfAdvancedPartnerPropertiesInfo {
    // The items' element name begins with a capital letter, unlike most in this file; it is the
    // item type's WithId form, with partnerId first.
    std::vector<struct mansvc__AdvancedPartnerPropertiesInfoWithId> AdvancedPartnerPropertiesInfo 0;
};
struct mansvc__AuditActionInfo {
    // entityPartnerId is a common__Id here and a plain int in the 14.0.0 form, which
    // EnumerateAuditActions reads. operation is optional but not a pointer, so an absent operation
    // leaves the member at its default.
    common__DateTime timestamp 1;
    common__Id entity 1;
    common__Id entityPartnerId 1;
    common__Id partnerId 1;
    common__String entityPartnerName 1;
    common__Id userId 1;
    common__String userName 1;
    common__Id operation 0;
    enum mansvc__AuditActionResult result 1;
    common__String entityName 1;
    common__String operationName 1;
    common__String resultName 1;
    int errorCode 1;
    // Optional and up to 1048576 long; a non-pointer, so an absent details is held as an empty
    // text.
    common__LongString details 0;
};
struct mansvc__ArrayOfAuditActionInfo {
    // Items are in elements named array.
    std::vector<struct mansvc__AuditActionInfo> array 0;
};
struct mansvc__ArrayOfContactNoteInfo {
    std::vector<struct mansvc__ContactNoteInfo> contactNoteInfo 0;
};
struct mansvc__ArrayOfContactPersonInfo {
    std::vector<struct mansvc__ContactPersonInfo> contactPersonInfo 0;
};
struct mansvc__ArrayOfCustomColumnInfo {
    std::vector<struct mansvc__CustomColumnInfo> column 0;
};
struct mansvc__CustomColumnValue {
    // Both required; value is text up to 4096 whatever the column's valueType says.
    common__Id customColumnId 1;
    common__String value 1;
};
struct mansvc__ArrayOfCustomColumnValue {
    std::vector<struct mansvc__CustomColumnValue> columnValue 0;
};
struct mansvc__DetailedContactNoteInfo {
    // The note with its author's user name and partner id, all required. The 13.2.1 form adds
    // authorPartnerName, and EnumerateContactNotes reads that form.
    struct mansvc__ContactNoteInfo contactNote 1;
    common__NonEmptyString authorUserName 1;
    common__Id authorPartnerId 1;
};
struct mansvc__ArrayOfDetailedContactNoteInfo {
    std::vector<struct mansvc__DetailedContactNoteInfo> detailedContactNoteInfo 0;
};
struct mansvc__EndCustomerPriceInfo {
    // The thresholds are plain LONG64 and pricePerGb a double, none of them bounded: negative
    // values read as sent.
    enum mansvc__EndCustomerSize customerSize 1;
    LONG64 lowThresholdInGb 1;
    LONG64 highThresholdInGb 1;
    double pricePerGb 1;
};
struct mansvc__ArrayOfEndCustomerPriceInfo {
    std::vector<struct mansvc__EndCustomerPriceInfo> endCustomerPrice 0;
};
struct mansvc__FeatureInfo {
    // group is required but may be empty; defaultValue is optional and not a pointer, so an absent
    // one is held as an empty text.
    common__NonEmptyString name 1;
    enum mansvc__FeatureType type 1;
    enum mansvc__FeatureUnits units 1;
    common__String group 1;
    common__String defaultValue 0;
};
struct mansvc__ArrayOfFeatureInfo {
    std::vector<struct mansvc__FeatureInfo> featureInfo 0;
};
struct mansvc__ArrayOfLocationInfo {
    std::vector<struct mansvc__LocationInfo> locationInfo 0;
};
struct mansvc__ArrayOfNotificationRule {
    // Items are in elements named notificationRules, in the plural.
    std::vector<struct mansvc__NotificationRule> notificationRules 0;
};
struct mansvc__ArrayOfNotificationTemplate {
    std::vector<struct mansvc__NotificationTemplate> notificationTemplates 0;
};
struct mansvc__ArrayOfNotificationTransport {
    std::vector<struct mansvc__NotificationTransport> notificationTransports 0;
};
struct mansvc__PartnerAccountStatisticsReportPair {
    // One partner with its report. The 13.5.0 form, which EnumerateAccountStatisticsReports reads,
    // holds the 13.5.0 partner.
    struct mansvc__PartnerInfo partner 1;
    struct mansvc__AccountStatisticsReportInfo report 1;
};
struct mansvc__ArrayOfPartnerAccountStatisticsReportPair {
    std::vector<struct mansvc__PartnerAccountStatisticsReportPair> partnerAccountStatisticsReportPair 0;
};
struct mansvc__ArrayOfPartnerId {
    // Plain int ids in a vector: repeats, 0 and negatives are all kept, unlike the
    // std::set<common__Id> members of the dated requests.
    std::vector<int> partners 0;
};
struct mansvc__ArrayOfPartnerInfo {
    std::vector<struct mansvc__PartnerInfo> partnerInfo 0;
};
struct mansvc__PartnerStateTransitionInfo {
    // Three required values: a state, the action applied to it and the state it leads to.
    enum mansvc__PartnerState oldState 1;
    enum mansvc__PartnerAction action 1;
    enum mansvc__PartnerState newState 1;
};
struct mansvc__ArrayOfPartnerStateTransitions {
    std::vector<struct mansvc__PartnerStateTransitionInfo> stateTransitionInfo 0;
};
struct mansvc__PartnerUrlInfo {
    // Both required; url is text up to 4096 and may be empty.
    enum mansvc__PartnerUrlType urlType 1;
    common__String url 1;
};
struct mansvc__ArrayOfPartnerUrlInfo {
    std::vector<struct mansvc__PartnerUrlInfo> url 0;
};
struct mansvc__ArrayOfProductInfo {
    std::vector<struct mansvc__ProductInfo> productInfo 0;
};
struct mansvc__ArrayOfStatisticsAggregateDescriptor {
    // Items are in elements named elements.
    std::vector<struct mansvc__StatisticsAggregateDescriptor> elements 0;
};
struct mansvc__StorageInfo {
    // All four required; name may be empty, the three ids must be 1 or more.
    common__Id id 1;
    common__String name 1;
    common__Id partnerId 1;
    common__Id locationId 1;
};
struct mansvc__ArrayOfStorageInfo {
    std::vector<struct mansvc__StorageInfo> storageInfo 0;
};
struct mansvc__StorageNodeModeInfo {
    // mode required; message optional and not a pointer.
    enum mansvc__StorageNodeMode mode 1;
    common__String message 0;
};
struct mansvc__StorageNodeCertificateInfo {
    // certificate is a plain std::string through a pointer, with no length bound; the two dates
    // are optional.
    std::string *certificate 0;
    common__DateTime *startDate 0;
    common__DateTime *endDate 0;
};
struct mansvc__StorageNodeInfo {
    // Every member but certificateInfo is required, password and user included; usedStorage and
    // totalStorage refuse negatives. Later forms add httpGatewayHost (13.5.2, optional, after
    // gatewayHost) and privilegedStorage (15.7.0, required, after totalStorage).
    common__Id id 1;
    common__Id locationId 1;
    common__Id storageId 1;
    common__NonEmptyString name 1;
    common__NonEmptyString family 1;
    common__NonEmptyString user 1;
    common__NonEmptyString password 1;
    common__NonEmptyString host 1;
    common__String path 1;
    common__String gatewayHost 1;
    // The node's state is free non-empty text, not an enumeration.
    common__NonEmptyString state 1;
    // The two account counts are plain ints with no bound.
    int activeAccounts 1;
    int totalAccounts 1;
    common__Size usedStorage 1;
    common__Size totalStorage 1;
    struct mansvc__StorageNodeModeInfo modeInfo 1;
    struct mansvc__StorageNodeCertificateInfo *certificateInfo 0;
};
struct mansvc__ArrayOfStorageNodeInfo {
    std::vector<struct mansvc__StorageNodeInfo> storageNodeInfo 0;
};
struct mansvc__StorageStatisticsInfo {
    // The node counts are plain ints and the storage figures common__Size, so a negative count
    // reads but a negative size does not.
    common__Id locationId 1;
    int totalStorageNodeCount 1;
    int onlineStorageNodeCount 1;
    common__Size totalStorageInMb 1;
    common__Size usedStorageInMb 1;
    common__Size totalOnlineStorageInMb 1;
    common__Size usedOnlineStorageInMb 1;
};
struct mansvc__ArrayOfStorageStatisticsInfo {
    std::vector<struct mansvc__StorageStatisticsInfo> storageStatisticsInfo 0;
};
struct mansvc__UserRoleInfo {
    // Both required; name must be non-empty.
    common__Id id 1;
    common__NonEmptyString name 1;
};
struct mansvc__ArrayOfUserRoleInfo {
    std::vector<struct mansvc__UserRoleInfo> userRoleInfo 0;
};
struct mansvc__DoubleCkeckedApprovalInfo {
    common__NonEmptyString message 1;
};
struct mansvc__AuthenticateRequest {
    // Credentials, application and host are all required and non-empty; the approval is optional.
    // The reply's authenticationStage and authId are both required.
    common__NonEmptyString partnerName 1;
    common__NonEmptyString userName 1;
    common__NonEmptyString password 1;
    struct mansvc__ApplicationInfo applicationInfo 1;
    struct mansvc__DoubleCkeckedApprovalInfo *approvalInfo 0;
    common__NonEmptyString host 1;
};
struct mansvc__AuthenticationRequest {
    // authId is optional here and typed common__Id, a number of 1 or more, while the authId the
    // Authenticate reply returns is text.
    common__Id *authId 0;
    common__NonEmptyString userName 1;
    struct mansvc__ApplicationInfo applicationInfo 1;
    struct mansvc__DoubleCkeckedApprovalInfo *approvalInfo 0;
    common__NonEmptyString host 1;
};
struct mansvc__ChangeAccountPasswordRequest {
    // account and newPassword required and non-empty; oldPassword optional, and when present it
    // too must be non-empty.
    common__NonEmptyString account 1;
    common__NonEmptyString *oldPassword 0;
    common__NonEmptyString newPassword 1;
};
struct mansvc__ChangePartnerStateRequest {
    // partnerId and action required; reason is optional and not a pointer, so an absent reason is
    // held as an empty text.
    common__Id partnerId 1;
    enum mansvc__PartnerAction action 1;
    common__String reason 0;
};
struct mansvc__ControlJobRequest {
    common__Id jobId 1;
    enum storsvc__JobControlAction action 1;
};
struct mansvc__EnableNotificationRuleRequest {
    // enable is a required bool: the same call sets a rule either way.
    common__Id id 1;
    common__Id partnerId 1;
    bool enable 1;
};
struct mansvc__EnumerateAccountHistoryStatisticsRequest {
    // The base query, without a selection mode, with a required timeslice.
    // EnumerateAccountHistoryStatistics sends it, while EnumerateAccountStatistics sends the
    // 15.0.0 query.
    struct mansvc__AccountStatisticsQuery query 1;
    common__DateTime timeslice 1;
};
struct mansvc__TotalStatisticsInfo {
    struct mansvc__ArrayOfPairOfStrings totalStatisticsInfoItem 1;
};
struct mansvc__EnumerateAccountHistoryStatisticsResponse {
    struct mansvc__ArrayOfAccountStatisticsInfo accountStatistics 0;
    struct mansvc__TotalStatisticsInfo totalStatistics 1;
};
struct mansvc__EnumerateAccountsRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateAccountStatisticsReportsRequest {
    enum mansvc__AccountStatisticsReportFormat format 1;
    enum mansvc__AccountStatisticsReportGranularity granularity 1;
    common__DateTime timestamp 0;
    bool sizesInBytes 0;
    struct mansvc__AccountStatisticsQuery query 1;
};
struct mansvc__EnumerateAccountStatisticsReportsResponse {
    struct mansvc__ArrayOfPartnerAccountStatisticsReportPair partnerReports 1;
};
struct mansvc__EnumerateAccountStatisticsRequest {
    struct mansvc__AccountStatisticsQuery query 1;
};
struct mansvc__EnumerateAccountStatisticsResponse {
    // accountStatistics may be absent; totalStatistics is required, though its list of items may
    // be empty.
    struct mansvc__ArrayOfAccountStatisticsInfo accountStatistics 0;
    struct mansvc__TotalStatisticsInfo totalStatistics 1;
};
struct mansvc__EnumerateAdvancedPartnerPropertiesRequest {
    // parentPartnerId is optional and a plain int; fetchRecursively is required.
    int parentPartnerId 0;
    bool fetchRecursively 1;
};
struct mansvc__EnumerateAggregatedStatisticsHistoryRequest {
    struct mansvc__AggregatedStatisticsHistoryQuery query 1;
};
struct mansvc__EnumerateAllowedUpdatePackageVersionsRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateAuditActionsRequest {
    // Four required members, partnerId and userId as plain ints. The 13.5.1 form, which
    // EnumerateAuditActions sends, makes the filters optional pointers and keeps only from and to
    // required.
    int partnerId 1;
    common__DateTime from 1;
    common__DateTime to 1;
    int userId 1;
};
struct mansvc__EnumerateAuditActionsResponse {
    struct mansvc__ArrayOfAuditActionInfo auditActions 1;
};
struct mansvc__EnumerateBillingContactPersonsRequest {
    // Both required: a parent id of 1 or more and one of the two depths.
    common__Id parentPartnerId 1;
    enum mansvc__PartnerDepth depth 1;
};
struct mansvc__EnumerateBillingContactPersonsResponse {
    struct mansvc__ArrayOfContactPersonInfo contactPersons 1;
};
struct mansvc__EnumerateColumnsRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateContactNotesRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateContactNotesResponse {
    struct mansvc__ArrayOfDetailedContactNoteInfo contactNotes 1;
};
struct mansvc__EnumerateContactPersonsRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateContactPersonsResponse {
    struct mansvc__ArrayOfContactPersonInfo contactPersons 1;
};
struct mansvc__EnumerateCustomColumnsRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateEndCustomerPricesRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateJobsRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateLastContactNotesRequest {
    // partnerSet is required; its vector of plain ints may be empty and keeps repeats.
    struct mansvc__ArrayOfPartnerId partnerSet 1;
};
struct mansvc__EnumerateNotificationRulesRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateNotificationRulesResponse {
    struct mansvc__ArrayOfNotificationRule rules 1;
};
struct mansvc__EnumerateNotificationTransportsRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumeratePartnerFeaturesRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumeratePartnersRequest {
    int parentPartnerId 0;
    bool fetchRecursively 1;
};
struct mansvc__EnumeratePartnersResponse {
    struct mansvc__ArrayOfPartnerInfo partners 1;
};
struct mansvc__EnumeratePartnerUrlsRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateProductsRequest {
    // Both required; currentPartnerOnly has no default the reply could leave out.
    common__Id partnerId 1;
    bool currentPartnerOnly 1;
};
struct mansvc__EnumerateProductsResponse {
    struct mansvc__ArrayOfProductInfo products 0;
};
struct mansvc__EnumerateStatisticsHistoryAggregateDescriptorsResponse {
    struct mansvc__ArrayOfStatisticsAggregateDescriptor descriptors 0;
};
struct mansvc__EnumerateStorageNodesByAccountIdRequest {
    common__Id accountId 1;
};
struct mansvc__EnumerateStorageNodesByAccountIdResponse {
    // One account's current node id and its nodes, both required. The 13.5.2 and 15.7.0 forms hold
    // a list of such records, each with its own accountId.
    common__Id currentStorageNodeId 1;
    struct mansvc__ArrayOfStorageNodeInfo storageNodes 1;
};
struct mansvc__EnumerateStorageNodesRequest {
    common__Id storageId 1;
};
struct mansvc__EnumerateStorageNodesResponse {
    struct mansvc__ArrayOfStorageNodeInfo storageNodes 1;
};
struct mansvc__EnumerateStoragesRequest {
    common__Id parentId 1;
};
struct mansvc__EnumerateStorageStatisticsRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateTemplatesRequest {
    common__Id partnerId 1;
    bool partnerOnly 1;
};
struct mansvc__EnumerateUsersRequest {
    common__Id partnerId 1;
};
struct mansvc__EnumerateUsersResponse {
    struct mansvc__ArrayOfUserInfo users 1;
};
struct mansvc__GetAccountCustomColumnValuesByIdRequest {
    common__Id accountId 1;
};
struct mansvc__GetAccountCustomColumnValuesRequest {
    common__NonEmptyString accountName 1;
    common__NonEmptyString *password 0;
};
struct mansvc__GetAccountFeaturesByIdRequest {
    common__Id accountId 1;
};
struct mansvc__GetAccountFeaturesRequest {
    common__NonEmptyString account 1;
    common__NonEmptyString *password 0;
};
struct mansvc__GetAccountInfoByIdRequest {
    common__Id accountId 1;
    // includeHomeNodeInfo is optional. The reply form GetAccountInfoById reads holds homeNodeInfo
    // through a pointer, so a reply without the node reads.
    bool includeHomeNodeInfo 0;
};
struct mansvc__GetAccountInfoByIdResponse {
    struct mansvc__AccountInfo accountInfo 1;
    struct mansvc__StorageNodeInfo homeNodeInfo 0;
};
struct mansvc__GetAccountInfoRequest {
    common__NonEmptyString account 1;
    common__NonEmptyString *password 0;
};
struct mansvc__GetAccountInfoResponse {
    // accountToken and homeNodeInfo are required: the reply by name always carries the node, which
    // the reply by id, in its 15.7.1 form, may leave out.
    struct mansvc__AccountInfo accountInfo 1;
    common__String accountToken 1;
    struct mansvc__StorageNodeInfo homeNodeInfo 1;
};
struct mansvc__GetAdvancedPartnerPropertiesRequest {
    int partnerId 1;
};
struct mansvc__GetContactNoteInfoRequest {
    common__Id contactNoteId 1;
};
struct mansvc__GetContactPersonInfoByIdRequest {
    common__Id contactPersonId 1;
};
struct mansvc__GetContactPersonInfoByIdResponse {
    struct mansvc__ContactPersonInfo contactPersonInfo 1;
};
struct mansvc__GetCustomColumnInfoByIdRequest {
    common__Id customColumnId 1;
};
struct mansvc__GetDoubleCheckedLoginStatusRequest {
    // All credentials again with the authId, each required and non-empty; the reply type has no
    // members.
    common__NonEmptyString partnerName 1;
    common__NonEmptyString userName 1;
    common__NonEmptyString password 1;
    common__NonEmptyString authId 1;
};
struct mansvc__GetDownloadLinkVerbRequest {
    common__Id accountId 1;
    struct mansvc__DownloadLinkInfo downloadLinkInfo 1;
};
struct mansvc__GetLocationInfoByNameRequest {
    common__NonEmptyString name 1;
};
struct mansvc__GetNotificationRuleRequest {
    common__Id id 1;
};
struct mansvc__GetNotificationRuleResponse {
    struct mansvc__NotificationRule rule 1;
};
struct mansvc__GetNotificationTemplateRequest {
    common__Id id 1;
};
struct mansvc__GetNotificationTransportRequest {
    common__Id id 1;
};
struct mansvc__GetPartnerInfoByIdRequest {
    // id is a plain int here, unlike most request ids, so 0 or a negative id is written and read
    // as it is.
    int id 1;
};
struct mansvc__GetPartnerInfoByIdResponse {
    struct mansvc__PartnerInfo partnerInfo 1;
};
struct mansvc__GetPartnerInfoRequest {
    common__NonEmptyString name 1;
};
struct mansvc__GetPartnerInfoResponse {
    struct mansvc__PartnerInfo partnerInfo 1;
};
struct mansvc__GetPartnerNotificationTemplateRequest {
    common__Id templateId 1;
    common__Id partnerId 1;
};
struct mansvc__GetPartnerPriceCurrencyRequest {
    common__Id partnerId 1;
};
struct mansvc__GetPartnersRuleAppliedToRequest {
    common__Id ruleId 1;
};
struct mansvc__GetPartnerUrlRequest {
    common__Id partnerId 1;
    enum mansvc__PartnerUrlType urlType 1;
};
struct mansvc__GetRemoteClientConnectionLocatorRequest {
    common__Id accountId 1;
};
struct mansvc__GetRemoteConnectionConfigRequest {
    common__NonEmptyString account 1;
    common__NonEmptyString *password 0;
    common__String initialGuiPage 0;
    common__Id initialGuiSessionId 0;
};
struct mansvc__GetUserInfoRequest {
    // partnerId, name and password all required; the reply GetUserInfo reads is the 15.0.0 user.
    common__Id partnerId 1;
    common__NonEmptyString name 1;
    common__NonEmptyString password 1;
};
struct mansvc__GetUserInfoResponse {
    struct mansvc__UserInfo userInfo 1;
};
struct mansvc__LoginRequest {
    // Three required non-empty credentials; Login's reply has no members, so success carries no
    // data.
    common__NonEmptyString partnerName 1;
    common__NonEmptyString userName 1;
    common__NonEmptyString password 1;
};
struct mansvc__LookupTransportRequest {
    // A partner id and one transport type, both required.
    common__Id partnerId 1;
    enum mansvc__NotificationTransportType type 1;
};
struct mansvc__ModifyAccountByIdRequest {
    struct mansvc__AccountInfo accountInfo 1;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc__ModifyAccountRequest {
    common__String *name 0;
    common__String *password 0;
    common__Id *partnerId 0;
    common__Id *productId 0;
    common__Id *locationId 0;
    common__NonEmptyString *encryptionKey 0;
    common__Size *expectedBackupSize 0;
    common__DateTime *expirationTime 0;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc__ModifyContactNoteRequest {
    struct mansvc__ContactNoteInfo contactNoteInfo 1;
};
struct mansvc__ModifyContactPersonRequest {
    struct mansvc__ContactPersonInfo contactPersonInfo 1;
};
struct mansvc__ModifyCustomColumnRequest {
    struct mansvc__CustomColumnInfo customColumnInfo 1;
};
struct mansvc__ModifyNotificationRuleRequest {
    struct mansvc__NotificationRule rule 1;
};
struct mansvc__ModifyNotificationTemplateRequest {
    struct mansvc__NotificationTemplate notificationTemplate 1;
};
struct mansvc__ModifyNotificationTransportRequest {
    struct mansvc__NotificationTransport transport 1;
};
struct mansvc__ModifyPartnerRequest {
    struct mansvc__PartnerInfo partnerInfo 1;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc__ModifyPartnerResponse {
    // Required, though the text may be empty.
    common__String newEncodedPassword 1;
};
struct mansvc__ModifyProductRequest {
    struct mansvc__ProductInfo productInfo 1;
};
struct mansvc__ModifyUserRequest {
    struct mansvc__UserInfo userInfo 1;
};
struct mansvc__PartnerDescriptor {
    // id is required; parentId is optional but not a pointer, so an absent parent is held as the
    // member's default.
    common__Id id 1;
    common__Id parentId 0;
};
struct mansvc__RelocateAccountNodeRequest {
    common__Id accountId 1;
    common__Id fromStorageNodeId 1;
    common__Id toStorageNodeId 1;
};
struct mansvc__RemoveAccountByIdRequest {
    common__Id accountId 1;
};
struct mansvc__RemoveAccountRequest {
    common__NonEmptyString name 1;
    common__NonEmptyString *password 0;
};
struct mansvc__RemoveContactNoteRequest {
    common__Id contactNoteId 1;
};
struct mansvc__RemoveContactPersonRequest {
    common__Id contactPersonId 1;
};
struct mansvc__RemoveCustomColumnRequest {
    common__Id customColumnId 1;
};
struct mansvc__RemoveNotificationRuleRequest {
    common__Id id 1;
};
struct mansvc__RemoveNotificationTemplateRequest {
    common__Id id 1;
};
struct mansvc__RemoveNotificationTransportRequest {
    common__Id id 1;
};
struct mansvc__RemovePartnerRequest {
    common__Id partnerId 1;
};
struct mansvc__RemovePartnerResponse {
    common__String newEncodedPassword 1;
};
struct mansvc__RemoveProductRequest {
    common__Id productId 1;
};
struct mansvc__RemoveStatisticsHistoryAggregateRequest {
    common__Id aggregateId 1;
};
struct mansvc__RemoveUserRequest {
    common__Id id 1;
};
struct mansvc__ServerInfo {
    common__NonEmptyString version 1;
};
struct mansvc__SetAccountExpirationTimeToUnlimitedRequest {
    // account, password and id are all optional pointers; the type requires none of them.
    common__String *account 0;
    common__String *password 0;
    common__Id *id 0;
};
struct mansvc__SetAccountFeaturesByIdRequest {
    common__Id accountId 1;
    // features is required in the by-id form and optional in the by-name form below.
    struct mansvc__ArrayOfPairOfStrings features 1;
};
struct mansvc__SetAccountFeaturesRequest {
    common__NonEmptyString account 1;
    common__NonEmptyString *password 0;
    struct mansvc__ArrayOfPairOfStrings features 0;
};
struct mansvc__SetAdvancedPartnerPropertiesRequest {
    // partnerId is a required plain int, and the properties are the form without an id.
    int partnerId 1;
    struct mansvc__AdvancedPartnerPropertiesInfo advancedPartnerPropertiesInfo 1;
};
struct mansvc__SetEndCustomerPriceRequest {
    common__Id partnerId 1;
    struct mansvc__EndCustomerPriceInfo priceInfo 1;
};
struct mansvc__SetPartnerBrandingRequest {
    // SetPartnerBranding and SetPartnerWebBranding both take this request and both return
    // SetPartnerBrandingResponse.
    common__Id partnerId 1;
    struct mansvc__ArchiveInfo brandingArchive 1;
};
struct mansvc__SetPartnerPriceCurrencyRequest {
    // currency is free text up to 4096 and may be empty.
    common__Id partnerId 1;
    common__String currency 1;
};
struct mansvc__SetPartnerUrlRequest {
    common__Id partnerId 1;
    enum mansvc__PartnerUrlType urlType 1;
    common__String url 1;
};
struct mansvc__UpdateAccountCustomColumnValuesByIdRequest {
    // Both required; the list of values may be empty.
    common__Id accountId 1;
    struct mansvc__ArrayOfCustomColumnValue customColumnValues 1;
};
struct mansvc__UpdateAccountCustomColumnValuesRequest {
    common__NonEmptyString accountName 1;
    common__NonEmptyString *password 0;
    struct mansvc__ArrayOfCustomColumnValue customColumnValues 1;
};
struct mansvc__UpdateStorageNodeInfo {
    // Every member optional. The 13.5.2 form, which UpdateStorageNode sends, adds httpGatewayHost
    // after gatewayHost.
    common__NonEmptyString *family 0;
    common__NonEmptyString *user 0;
    common__NonEmptyString *password 0;
    common__NonEmptyString *host 0;
    common__String *path 0;
    common__String *gatewayHost 0;
    struct mansvc__StorageNodeCertificateInfo *certificateInfo 0;
};
struct mansvc__UpdateStorageNodeModeRequest {
    // Both required; the mode's message is optional.
    common__Id storageNodeId 1;
    struct mansvc__StorageNodeModeInfo modeInfo 1;
};
struct mansvc__UpdateStorageNodeRequest {
    common__Id storageNodeId 1;
    struct mansvc__UpdateStorageNodeInfo updateInfo 1;
};
struct mansvc__UpdateStorageNodeStateInfo {
    // state is required and non-empty; the sizes are optional. The 15.7.0 form, which
    // UpdateStorageNodeState sends, adds privilegedStorage.
    common__NonEmptyString state 1;
    common__Size *usedStorage 0;
    common__Size *totalStorage 0;
};
struct mansvc__UpdateStorageNodeStateRequest {
    common__Id storageNodeId 1;
    struct mansvc__UpdateStorageNodeStateInfo updateStateInfo 1;
};
struct mansvc_13_2_0__ContactPersonInfo {
    // partnerId is required; the types set and the name parts are optional.
    common__Id *id 0;
    common__Id partnerId 1;
    struct mansvc__ArrayOfContactPersonTypes *types 0;
    common__String *title 0;
    common__String *firstName 0;
    common__String *lastName 0;
    common__String *position 0;
    common__String *emailAddress 0;
    common__String *phoneNumber 0;
};
struct mansvc_13_2_0__AddContactPersonRequest {
    struct mansvc_13_2_0__ContactPersonInfo contactPersonInfo 1;
};
struct mansvc_13_2_0__ArrayOfRuleFlags {
    std::set<enum mansvc_13_2_0__RuleFlags> string 0;
};
struct mansvc_13_2_0__NotificationRule {
    // The base rule with flags added before revision. 14.1.0 uses the two-value flags, 15.0.0 adds
    // statType after revision and 15.0.1 widens entity; the rule operations declared below use the
    // 15.0.1 rule.
    int id 1;
    common__NonEmptyString name 1;
    enum mansvc__NotificationRuleEntity entity 1;
    common__Id partnerId 1;
    common__NonEmptyString expression 1;
    enum mansvc__NotificationRulePredicate predicate 1;
    common__NonEmptyString schedule 1;
    enum mansvc__NotificationTransportType transportType 1;
    common__Id templateId 1;
    common__NonEmptyString recipients 1;
    bool enabled 1;
    struct mansvc_13_2_0__ArrayOfRuleFlags *flags 0;
    int *revision 0;
};
struct mansvc_13_2_0__AddNotificationRuleRequest {
    struct mansvc_13_2_0__NotificationRule rule 1;
};
struct mansvc_13_2_0__ArrayOfPartnerFlags {
    std::set<enum mansvc_13_2_0__PartnerFlag> string 0;
};
struct mansvc_13_2_0__PartnerInfo {
    // Adds the SubRoot-capable levels, the three-value flags and greatPlainsId, a plain int after
    // externalCode, to the base partner. 13.2.2 appends advanced properties and restrictions,
    // 13.5.0 the mailing option.
    common__Id *id 0;
    int *parentId 0;
    common__NonEmptyString *name 0;
    enum mansvc_13_2_0__PartnerLevel *level 0;
    enum mansvc__PartnerPrivilege *privilege 0;
    struct mansvc__ArrayOfPartnerServiceTypes *childServiceTypes 0;
    enum mansvc__PartnerServiceType *serviceType 0;
    enum mansvc__PartnerState *state 0;
    enum mansvc__PartnerWeight *weight 0;
    common__Id *locationId 0;
    struct mansvc_13_2_0__ArrayOfPartnerFlags *flags 0;
    common__String *updatePackagesMaxAllowedVersion 0;
    common__String *externalCode 0;
    int *greatPlainsId 0;
    struct mansvc__PartnerCompanyInfo company 1;
    common__String *comment 0;
    common__LongLong *minimalBillAmount 0;
    common__DateTime *trialRegistrationTime 0;
    common__DateTime *trialExpirationTime 0;
    common__String *mailFrom 0;
};
struct mansvc_13_2_0__AddPartnerRequest {
    struct mansvc_13_2_0__PartnerInfo partnerInfo 1;
    bool createDefaultAccount 0;
};
struct mansvc_13_2_0__ArrayOfContactPersonInfo {
    std::vector<struct mansvc_13_2_0__ContactPersonInfo> contactPersonInfo 0;
};
struct mansvc_13_2_0__ExternalPartnerPropertiesInfo {
    // partnerId is a required plain int. SetExternalPartnerProperties sends the 15.11.0 request,
    // where partnerId sits in the request beside the properties.
    int partnerId 1;
    int *greatPlainsId 0;
    common__String *advCode 0;
    common__String *locCode 0;
    int *channelPartnerId 0;
    mansvc_13_2_0__String256 *searchTerm 0;
};
struct mansvc_13_2_0__ArrayOfExternalPartnerProperties {
    std::vector<struct mansvc_13_2_0__ExternalPartnerPropertiesInfo> externalPartnerProperties 0;
};
struct mansvc_13_2_0__ArrayOfNotificationRule {
    std::vector<struct mansvc_13_2_0__NotificationRule> notificationRules 0;
};
struct mansvc_13_2_0__ArrayOfPartnerField {
    // Each field name up to 4096. EnumeratePartners holds this list through an optional pointer,
    // so a null pointer sends no fields element at all.
    std::vector<common__String> partnerFields 0;
};
struct mansvc_13_2_0__ArrayOfPartnerInfo {
    std::vector<struct mansvc_13_2_0__PartnerInfo> partnerInfo 0;
};
struct mansvc_13_2_0__partnerStateChangeRecord {
    // userId is a plain int, partnerId an id; reason is required but may be empty.
    common__DateTime timestamp 1;
    common__Id partnerId 1;
    int userId 1;
    common__String reason 1;
    enum mansvc__PartnerState oldState 1;
    enum mansvc__PartnerState newState 1;
};
struct mansvc_13_2_0__ArrayOfPartnerStateChangeRecords {
    std::vector<struct mansvc_13_2_0__partnerStateChangeRecord> stateRecord 0;
};
struct mansvc_13_2_0__RecentAggregatedStatisticsHistoryInfo {
    // A single point per partner and aggregate, not a series as in
    // AggregatedStatisticsHistorySeries.
    common__Id partnerId 1;
    common__Id aggregateId 1;
    struct mansvc__TimeSeriesPoint timeSeriesPoint 1;
};
struct mansvc_13_2_0__ArrayOfRecentAggregatedStatisticsHistoryInfo {
    std::vector<struct mansvc_13_2_0__RecentAggregatedStatisticsHistoryInfo> recentAggregatedStatistic 0;
};
struct mansvc_13_2_0__TrialActivityIndicators {
    // Three install dates and five maxima, all required; the maxima refuse negatives.
    common__Id partnerId 1;
    common__DateTime firstClientInstallDate 1;
    common__DateTime secondClientInstallDate 1;
    common__DateTime lastClientInstallDate 1;
    common__LongLong maxServers 1;
    common__LongLong maxWorkstations 1;
    common__LongLong maxClients 1;
    common__LongLong maxUsedStorageInMb 1;
    common__LongLong maxSelectedSizeInMb 1;
};
struct mansvc_13_2_0__ArrayOfTrialActivityIndicators {
    std::vector<struct mansvc_13_2_0__TrialActivityIndicators> trialActivityIndicators 0;
};
struct mansvc_13_2_0__EnumerateAdvancedPartnerPropertiesByPartnerIdsRequest {
    // A set of at least one id: repeats are sent once and ids go out in ascending order.
    std::set<common__Id> partnerIds 1;
};
struct mansvc_13_2_0__EnumerateContactPersonsRequest {
    std::set<common__Id> partnerId 1;
};
struct mansvc_13_2_0__EnumerateExternalPartnerPropertiesRequest {
    std::set<common__Id> partnerId 1;
};
struct mansvc_13_2_0__EnumerateExternalPartnerPropertiesResponse {
    struct mansvc_13_2_0__ArrayOfExternalPartnerProperties externalPartnerPropertiesArray 0;
};
struct mansvc_13_2_0__EnumerateNotificationRulesResponse {
    struct mansvc_13_2_0__ArrayOfNotificationRule rules 1;
};
struct mansvc_13_2_0__EnumeratePartnersAtTimeRequest {
    // parentPartnerId optional plain int; fetchRecursively and time required.
    int parentPartnerId 0;
    bool fetchRecursively 1;
    common__DateTime time 1;
};
struct mansvc_13_2_0__EnumeratePartnersAtTimeResponse {
    struct mansvc_13_2_0__ArrayOfPartnerInfo partners 1;
};
struct mansvc_13_2_0__EnumeratePartnersRequest {
    int parentPartnerId 0;
    bool fetchRecursively 1;
    struct mansvc_13_2_0__ArrayOfPartnerField *fields 0;
};
struct mansvc_13_2_0__EnumeratePartnersResponse {
    struct mansvc_13_2_0__ArrayOfPartnerInfo partners 1;
};
struct mansvc_13_2_0__EnumeratePartnerStatesByPeriodRequest {
    // Both required; the same pair of members as the unique-states request of 13.5.0.
    common__DateTime startTime 1;
    common__DateTime endTime 1;
};
struct mansvc_13_2_0__RecentAggregatedStatisticsHistoryQuery {
    // Two vectors, not sets, each declared with at least one id: a repeated partner id is sent
    // twice.
    std::vector<common__Id> partners 1;
    std::vector<common__Id> aggregates 1;
};
struct mansvc_13_2_0__EnumerateRecentAggregatedStatisticsHistoryRequest {
    struct mansvc_13_2_0__RecentAggregatedStatisticsHistoryQuery query 1;
};
struct mansvc_13_2_0__TrialActivityIndicatorsQuery {
    std::vector<common__Id> partners 1;
};
struct mansvc_13_2_0__EnumerateTrialActivityIndicatorsRequest {
    struct mansvc_13_2_0__TrialActivityIndicatorsQuery query 1;
};
struct mansvc_13_2_0__EnumerateUsersRequest {
    // A set of at least one partner id, sent once each in ascending order.
    std::set<common__Id> partnerId 1;
};
struct mansvc_13_2_0__GetNotificationRuleResponse {
    struct mansvc_13_2_0__NotificationRule rule 1;
};
struct mansvc_13_2_0__GetPartnerInfoByIdResponse {
    struct mansvc_13_2_0__PartnerInfo partnerInfo 1;
};
struct mansvc_13_2_0__GetPartnerInfoResponse {
    struct mansvc_13_2_0__PartnerInfo partnerInfo 1;
};
struct mansvc_13_2_0__ModifyContactPersonRequest {
    struct mansvc_13_2_0__ContactPersonInfo contactPersonInfo 1;
};
struct mansvc_13_2_0__ModifyNotificationRuleRequest {
    struct mansvc_13_2_0__NotificationRule rule 1;
};
struct mansvc_13_2_0__ModifyPartnerRequest {
    struct mansvc_13_2_0__PartnerInfo partnerInfo 1;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc_13_2_0__SetExternalPartnerPropertiesRequest {
    struct mansvc_13_2_0__ExternalPartnerPropertiesInfo externalPartnerProperties 1;
};
struct mansvc_13_2_1__DetailedContactNoteInfo {
    struct mansvc__ContactNoteInfo contactNote 1;
    common__NonEmptyString authorUserName 1;
    common__Id authorPartnerId 1;
    common__NonEmptyString authorPartnerName 1;
};
struct mansvc_13_2_1__ArrayOfDetailedContactNoteInfo {
    std::vector<struct mansvc_13_2_1__DetailedContactNoteInfo> detailedContactNoteInfo 0;
};
struct mansvc_13_2_2__PartnerInfo {
    // The 13.2.0 partner with advancedPartnerProperties and featuresRestrictions appended.
    common__Id *id 0;
    int *parentId 0;
    common__NonEmptyString *name 0;
    enum mansvc_13_2_0__PartnerLevel *level 0;
    enum mansvc__PartnerPrivilege *privilege 0;
    struct mansvc__ArrayOfPartnerServiceTypes *childServiceTypes 0;
    enum mansvc__PartnerServiceType *serviceType 0;
    enum mansvc__PartnerState *state 0;
    enum mansvc__PartnerWeight *weight 0;
    common__Id *locationId 0;
    struct mansvc_13_2_0__ArrayOfPartnerFlags *flags 0;
    common__String *updatePackagesMaxAllowedVersion 0;
    common__String *externalCode 0;
    int *greatPlainsId 0;
    struct mansvc__PartnerCompanyInfo company 1;
    common__String *comment 0;
    common__LongLong *minimalBillAmount 0;
    common__DateTime *trialRegistrationTime 0;
    common__DateTime *trialExpirationTime 0;
    common__String *mailFrom 0;
    struct mansvc__AdvancedPartnerPropertiesInfo *advancedPartnerProperties 0;
    struct mansvc__ArrayOfPairOfStrings *featuresRestrictions 0;
};
struct mansvc_13_2_2__AddPartnerRequest {
    struct mansvc_13_2_2__PartnerInfo partnerInfo 1;
    bool createDefaultAccount 0;
};
struct mansvc_13_2_2__ArrayOfPartnerInfo {
    std::vector<struct mansvc_13_2_2__PartnerInfo> partnerInfo 0;
};
struct mansvc_13_2_2__CloudInfo {
    // It has no rootParentPartnerInfo, which the 16.3.1 and later forms have.
    struct mansvc__ArrayOfActionPermissions *permissions 0;
    struct mansvc__ArrayOfColumns *columns 0;
    struct mansvc__ArrayOfUserInfo *users 0;
    struct mansvc__ArrayOfRegionInfo *regions 0;
    struct mansvc_13_2_2__PartnerInfo rootPartnerInfo 1;
};
struct mansvc_13_2_2__EnumeratePartnersAtTimeResponse {
    struct mansvc_13_2_2__ArrayOfPartnerInfo partners 1;
};
struct mansvc_13_2_2__EnumeratePartnersResponse {
    struct mansvc_13_2_2__ArrayOfPartnerInfo partners 1;
};
struct mansvc_13_2_2__GetCloudInfoResponse {
    struct mansvc_13_2_2__CloudInfo cloudInfo 1;
};
struct mansvc_13_2_2__GetPartnerInfoByIdResponse {
    struct mansvc_13_2_2__PartnerInfo partnerInfo 1;
};
struct mansvc_13_2_2__GetPartnerInfoResponse {
    struct mansvc_13_2_2__PartnerInfo partnerInfo 1;
};
struct mansvc_13_2_2__ModifyPartnerRequest {
    struct mansvc_13_2_2__PartnerInfo partnerInfo 1;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc_13_5_0__PartnerInfo {
    // The 13.2.2 partner with mailingOption appended.
    common__Id *id 0;
    int *parentId 0;
    common__NonEmptyString *name 0;
    enum mansvc_13_2_0__PartnerLevel *level 0;
    enum mansvc__PartnerPrivilege *privilege 0;
    struct mansvc__ArrayOfPartnerServiceTypes *childServiceTypes 0;
    enum mansvc__PartnerServiceType *serviceType 0;
    enum mansvc__PartnerState *state 0;
    enum mansvc__PartnerWeight *weight 0;
    common__Id *locationId 0;
    struct mansvc_13_2_0__ArrayOfPartnerFlags *flags 0;
    common__String *updatePackagesMaxAllowedVersion 0;
    common__String *externalCode 0;
    int *greatPlainsId 0;
    struct mansvc__PartnerCompanyInfo company 1;
    common__String *comment 0;
    common__LongLong *minimalBillAmount 0;
    common__DateTime *trialRegistrationTime 0;
    common__DateTime *trialExpirationTime 0;
    common__String *mailFrom 0;
    struct mansvc__AdvancedPartnerPropertiesInfo *advancedPartnerProperties 0;
    struct mansvc__ArrayOfPairOfStrings *featuresRestrictions 0;
    enum mansvc_13_5_0__PartnerMailingOption *mailingOption 0;
};
struct mansvc_13_5_0__AddPartnerRequest {
    struct mansvc_13_5_0__PartnerInfo partnerInfo 1;
    bool createDefaultAccount 0;
};
struct mansvc_13_5_0__PartnerAccountStatisticsReportPair {
    // The partner in its 13.5.0 form beside its report; both are required.
    struct mansvc_13_5_0__PartnerInfo partner 1;
    struct mansvc__AccountStatisticsReportInfo report 1;
};
struct mansvc_13_5_0__ArrayOfPartnerAccountStatisticsReportPair {
    std::vector<struct mansvc_13_5_0__PartnerAccountStatisticsReportPair> partnerAccountStatisticsReportPair 0;
};
struct mansvc_13_5_0__ArrayOfPartnerInfo {
    std::vector<struct mansvc_13_5_0__PartnerInfo> partnerInfo 0;
};
struct mansvc_13_5_0__CloudInfo {
    struct mansvc__ArrayOfActionPermissions *permissions 0;
    struct mansvc__ArrayOfColumns *columns 0;
    struct mansvc__ArrayOfUserInfo *users 0;
    struct mansvc__ArrayOfRegionInfo *regions 0;
    struct mansvc_13_5_0__PartnerInfo rootPartnerInfo 1;
};
struct mansvc_13_5_0__EnumerateAllContactPersonsRequest {
    // types is required but its set may be empty; applyMaillingOption is a required bool, its
    // spelling the element's own.
    common__Id partnerId 1;
    struct mansvc__ArrayOfContactPersonTypes types 1;
    bool applyMaillingOption 1;
};
struct mansvc_13_5_0__EnumeratePartnersAtTimeResponse {
    struct mansvc_13_5_0__ArrayOfPartnerInfo partners 1;
};
struct mansvc_13_5_0__EnumeratePartnersResponse {
    struct mansvc_13_5_0__ArrayOfPartnerInfo partners 1;
};
struct mansvc_13_5_0__EnumerateUniquePartnerStatesByPeriodRequest {
    // Both required; the reply shares ArrayOfPartnerStateChangeRecords with
    // EnumeratePartnerStatesByPeriod.
    common__DateTime startTime 1;
    common__DateTime endTime 1;
};
struct mansvc_13_5_0__GetCloudInfoResponse {
    struct mansvc_13_5_0__CloudInfo cloudInfo 1;
};
struct mansvc_13_5_0__GetPartnerInfoByIdResponse {
    struct mansvc_13_5_0__PartnerInfo partnerInfo 1;
};
struct mansvc_13_5_0__GetPartnerInfoResponse {
    struct mansvc_13_5_0__PartnerInfo partnerInfo 1;
};
struct mansvc_13_5_0__ModifyPartnerRequest {
    struct mansvc_13_5_0__PartnerInfo partnerInfo 1;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc_13_5_0__ResetFeaturesRestrictionsRequest {
    common__Id partnerId 1;
};
struct mansvc_13_5_1__AccountGroupInfo {
    // Every member optional; id and partnerId must be 1 or more when present.
    common__Id *id 0;
    common__NonEmptyString *name 0;
    common__Id *partnerId 0;
};
struct mansvc_13_5_1__AccountInfo {
    // accountGroupId is a plain int here, while the 13.5.1 ModifyAccountRequest types it
    // common__Id, so 0 reads in an account record but is refused in a modify request.
    common__Id *id 0;
    common__NonEmptyString *name 0;
    common__NonEmptyString *password 0;
    common__NonEmptyString *token 0;
    common__Id *partnerId 0;
    common__Id *productId 0;
    common__Id *locationId 0;
    common__DateTime *creationTime 0;
    common__DateTime *expirationTime 0;
    common__Size *expectedBackupSize 0;
    int *accountGroupId 0;
};
struct mansvc_13_5_1__ArrayOfAccountFlags {
    std::set<enum mansvc_13_5_1__AccountFlag> string 0;
};
struct mansvc_13_5_1__AccountStatisticsInfo {
    // The 13.5.1 flags add Trial to the base flags; the statistics items are required.
    common__Id *accountId 0;
    common__Id *partnerId 0;
    struct mansvc_13_5_1__ArrayOfAccountFlags *flags 0;
    struct mansvc__ArrayOfPairOfStrings accountStatisticsInfoItem 1;
};
struct mansvc_13_5_1__AddAccountGroupRequest {
    struct mansvc_13_5_1__AccountGroupInfo accountGroupInfo 1;
};
struct mansvc_13_5_1__AddAccountRequest {
    common__String *name 0;
    common__String *password 0;
    common__Id partnerId 1;
    common__Id productId 1;
    common__Id locationId 1;
    common__String *encryptionKey 0;
    common__Size *expectedBackupSize 0;
    common__DateTime *expirationTime 0;
    int *accountGroupId 0;
    struct mansvc__DownloadLinkInfo *downloadLinkInfo 0;
};
struct mansvc_13_5_1__ArrayOfAccountGroupInfo {
    std::vector<struct mansvc_13_5_1__AccountGroupInfo> accountGroupInfos 0;
};
struct mansvc_13_5_1__ArrayOfAccountStatisticsInfo {
    std::vector<struct mansvc_13_5_1__AccountStatisticsInfo> accountStatisticsInfo 0;
};
struct mansvc_13_5_1__AuditActionEntityTypeInfo {
    // The entity, operation and result type records share this shape: a required id and a name
    // that may be empty.
    common__Id id 1;
    common__String name 1;
};
struct mansvc_13_5_1__ArrayOfAuditActionEntityTypeInfo {
    std::vector<struct mansvc_13_5_1__AuditActionEntityTypeInfo> AuditActionEntityTypeInfos 0;
};
struct mansvc_13_5_1__AuditActionOperationTypeInfo {
    common__Id id 1;
    common__String name 1;
};
struct mansvc_13_5_1__ArrayOfAuditActionOperationTypeInfo {
    std::vector<struct mansvc_13_5_1__AuditActionOperationTypeInfo> AuditActionOperationTypeInfos 0;
};
struct mansvc_13_5_1__AuditActionResultTypeInfo {
    common__Id id 1;
    common__String name 1;
};
struct mansvc_13_5_1__ArrayOfAuditActionResultTypeInfo {
    std::vector<struct mansvc_13_5_1__AuditActionResultTypeInfo> AuditActionResultTypeInfos 0;
};
struct mansvc_13_5_1__EnumerateAccountGroupsRequest {
    common__Id partnerId 1;
};
struct mansvc_13_5_1__EnumerateAccountHistoryStatisticsResponse {
    struct mansvc_13_5_1__ArrayOfAccountStatisticsInfo accountStatistics 0;
    struct mansvc__TotalStatisticsInfo totalStatistics 1;
};
struct mansvc_13_5_1__EnumerateAccountStatisticsResponse {
    struct mansvc_13_5_1__ArrayOfAccountStatisticsInfo accountStatistics 0;
    struct mansvc__TotalStatisticsInfo totalStatistics 1;
};
struct mansvc_13_5_1__EnumerateAuditActionsRequest {
    // The filters are optional pointers; details is optional but not a pointer. errorCode is typed
    // common__Id, so a filter value below 1 is refused where it is read.
    common__Id *entity 0;
    common__Id *entityPartnerId 0;
    common__Id *partnerId 0;
    common__Id *userId 0;
    common__DateTime from 1;
    common__DateTime to 1;
    common__Id *operation 0;
    common__String details 0;
    common__Id *result 0;
    common__Id *errorCode 0;
    bool reverseOrder 0;
    // Starts at 100 and keeps it when the element is absent; being a common__Id, 0 is refused as a
    // limit.
    common__Id countLimit 0 = 100;
    bool includeAllSubPartners 0;
};
struct mansvc_13_5_1__GetAccountGroupRequest {
    common__Id id 1;
};
struct mansvc_13_5_1__GetAccountInfoByIdResponse {
    struct mansvc_13_5_1__AccountInfo accountInfo 1;
    struct mansvc__StorageNodeInfo homeNodeInfo 1;
};
struct mansvc_13_5_1__GetAccountInfoResponse {
    struct mansvc_13_5_1__AccountInfo accountInfo 1;
    common__String accountToken 1;
    struct mansvc__StorageNodeInfo homeNodeInfo 1;
};
struct mansvc_13_5_1__ModifyAccountByIdRequest {
    struct mansvc_13_5_1__AccountInfo accountInfo 1;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc_13_5_1__ModifyAccountGroupRequest {
    struct mansvc_13_5_1__AccountGroupInfo accountGroupInfo 1;
};
struct mansvc_13_5_1__ModifyAccountRequest {
    common__String *name 0;
    common__String *password 0;
    common__Id *partnerId 0;
    common__Id *productId 0;
    common__Id *locationId 0;
    common__NonEmptyString *encryptionKey 0;
    common__Size *expectedBackupSize 0;
    common__DateTime *expirationTime 0;
    common__Id *accountGroupId 0;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc_13_5_1__RemoveAccountGroupRequest {
    common__Id id 1;
};
struct mansvc_13_5_2__StorageNodeInfo {
    // The base node with httpGatewayHost, an optional pointer, after gatewayHost.
    common__Id id 1;
    common__Id locationId 1;
    common__Id storageId 1;
    common__NonEmptyString name 1;
    common__NonEmptyString family 1;
    common__NonEmptyString user 1;
    common__NonEmptyString password 1;
    common__NonEmptyString host 1;
    common__String path 1;
    common__String gatewayHost 1;
    common__String *httpGatewayHost 0;
    common__NonEmptyString state 1;
    int activeAccounts 1;
    int totalAccounts 1;
    common__Size usedStorage 1;
    common__Size totalStorage 1;
    struct mansvc__StorageNodeModeInfo modeInfo 1;
    struct mansvc__StorageNodeCertificateInfo *certificateInfo 0;
};
struct mansvc_13_5_2__ArrayOfStorageNodeInfo {
    std::vector<struct mansvc_13_5_2__StorageNodeInfo> storageNodeInfo 0;
};
struct mansvc_13_5_2__AccountStorageNodeInfo {
    // accountId, currentStorageNodeId and storageNodes are required here; the 15.7.0 form makes
    // storageNodes optional.
    common__Id accountId 1;
    common__Id currentStorageNodeId 1;
    struct mansvc_13_5_2__ArrayOfStorageNodeInfo storageNodes 1;
};
struct mansvc_13_5_2__AddStorageNodeRequest {
    // The base request with httpGatewayHost appended, optional and not a pointer.
    common__NonEmptyString name 1;
    common__Id storageId 1;
    common__NonEmptyString family 1;
    common__NonEmptyString user 1;
    common__NonEmptyString password 1;
    common__NonEmptyString host 1;
    common__String path 0;
    common__String gatewayHost 0;
    common__String httpGatewayHost 0;
};
struct mansvc_13_5_2__FennickExtendedLicense {
    // Every member optional; typeOfLicense is text in this record.
    common__Id *id 0;
    common__DateTime *timestamp 0;
    common__String *guid 0;
    common__NonEmptyString *typeOfLicense 0;
    common__Id *partnerId 0;
    common__Size *storageGb 0;
    common__DateTime *validUntil 0;
    enum mansvc_13_5_2__FennickLicenseStatus *status 0;
};
struct mansvc_13_5_2__FennickLicense {
    common__Id *id 0;
    common__DateTime *timestamp 0;
    common__String *guid 0;
    enum mansvc_13_5_2__FennickLicenseType *typeOfLicense 0;
    common__Id *partnerId 0;
    common__Size *storageGb 0;
    common__DateTime *validUntil 0;
    enum mansvc_13_5_2__FennickLicenseStatus *status 0;
};
struct mansvc_13_5_2__ArrayOfAccountStorageNodeInfo {
    std::vector<struct mansvc_13_5_2__AccountStorageNodeInfo> accountStorageNodeInfo 0;
};
struct mansvc_13_5_2__EnumerateStorageNodesByAccountIdRequest {
    // A set of at least one account id, sent once each in ascending order.
    std::set<common__Id> accounts 1;
};
struct mansvc_13_5_2__EnumerateStorageNodesByAccountIdResponse {
    struct mansvc_13_5_2__ArrayOfAccountStorageNodeInfo accountStorageNodes 1;
};
struct mansvc_13_5_2__EnumerateStorageNodesResponse {
    struct mansvc_13_5_2__ArrayOfStorageNodeInfo storageNodes 1;
};
struct mansvc_13_5_2__GetFennickPartnerExtendedLicenseRequest {
    common__Id partnerId 1;
};
struct mansvc_13_5_2__GetFennickPartnerLicenseRequest {
    common__Id partnerId 1;
};
struct mansvc_13_5_2__GetProductInfoRequest {
    // Both required, returnModifiedFeaturesOnly included.
    common__Id productId 1;
    bool returnModifiedFeaturesOnly 1;
};
struct mansvc_13_5_2__GetProductInfoResponce {
    // The reply holds the base product, whose features are name and value pairs.
    struct mansvc__ProductInfo productInfo 1;
};
struct mansvc_13_5_2__GetUserInfoByIdRequest {
    common__Id userId 1;
};
struct mansvc_13_5_2__GetUserInfoByIdResponse {
    struct mansvc__UserInfo userInfo 1;
};
struct mansvc_13_5_2__UpdateStorageNodeInfo {
    common__NonEmptyString *family 0;
    common__NonEmptyString *user 0;
    common__NonEmptyString *password 0;
    common__NonEmptyString *host 0;
    common__String *path 0;
    common__String *gatewayHost 0;
    common__String *httpGatewayHost 0;
    struct mansvc__StorageNodeCertificateInfo *certificateInfo 0;
};
struct mansvc_13_5_2__UpdateStorageNodeRequest {
    common__Id storageNodeId 1;
    struct mansvc_13_5_2__UpdateStorageNodeInfo updateInfo 1;
};
struct mansvc_14_0_0__StatisticsAggregateDescriptor {
    // id is an optional plain int; the rest are required, timestamp included.
    int id 0;
    enum mansvc_14_0_0__StatisticsAggregateEntity entity 1;
    common__String name 1;
    common__String unit 1;
    common__String category 1;
    common__String expression 1;
    common__String filter 1;
    common__DateTime timestamp 1;
};
struct mansvc_14_0_0__AddStatisticsHistoryAggregateRequest {
    struct mansvc_14_0_0__StatisticsAggregateDescriptor aggregate 1;
};
struct mansvc_14_0_0__AggregatedStatisticsHistoryInfoPerPartner {
    // The same shape as the 13.2.0 recent-statistics record: one point per partner and aggregate.
    common__Id partnerId 1;
    common__Id aggregateId 1;
    struct mansvc__TimeSeriesPoint timeSeriesPoint 1;
};
struct mansvc_14_0_0__ArrayOfAggregatedStatisticsHistoryInfoPerPartner {
    std::vector<struct mansvc_14_0_0__AggregatedStatisticsHistoryInfoPerPartner> partnerRangeAggregatedStatistics 0;
};
struct mansvc_14_0_0__AuditActionInfo {
    // entityPartnerId is a plain int, so 0 or a negative value reads here, where the base form's
    // common__Id would refuse it.
    common__DateTime timestamp 1;
    common__Id entity 1;
    int entityPartnerId 1;
    common__Id partnerId 1;
    common__String entityPartnerName 1;
    common__Id userId 1;
    common__String userName 1;
    common__Id operation 0;
    enum mansvc__AuditActionResult result 1;
    common__String entityName 1;
    common__String operationName 1;
    common__String resultName 1;
    int errorCode 1;
    common__LongString details 0;
};
struct mansvc_14_0_0__ArrayOfAuditActionInfo {
    std::vector<struct mansvc_14_0_0__AuditActionInfo> array 0;
};
struct mansvc_14_0_0__RemoteInstallationLocationInfo {
    // All four required; puppetLocation must be non-empty.
    common__Id masterDeviceId 1;
    common__Id puppetDeviceId 1;
    common__NonEmptyString puppetLocation 1;
    common__DateTime lastScanTimestamp 1;
};
struct mansvc_14_0_0__ArrayOfRemoteInstallationLocationInfo {
    std::vector<struct mansvc_14_0_0__RemoteInstallationLocationInfo> item 0;
};
struct mansvc_14_0_0__ArrayOfStatisticsAggregateDescriptor {
    std::vector<struct mansvc_14_0_0__StatisticsAggregateDescriptor> elements 0;
};
struct mansvc_14_0_0__PartnerRangeAggregatedStatisticsHistoryQuery {
    // partners is a vector of ids, aggregates of plain ints, each declared with at least one item;
    // from and to are required.
    std::vector<common__Id> partners 1;
    common__DateTime from 1;
    common__DateTime to 1;
    std::vector<int> aggregates 1;
};
struct mansvc_14_0_0__EnumeratePartnerRangeAggregatedStatisticsHistoryRequest {
    struct mansvc_14_0_0__PartnerRangeAggregatedStatisticsHistoryQuery query 1;
};
struct mansvc_14_0_0__EnumerateRemoteInstallationLocationsRequest {
    // A set of at least one device id.
    std::set<common__Id> puppetDeviceId 1;
};
struct mansvc_14_0_0__GetAccountInfoByIdResponse {
    struct mansvc_13_5_1__AccountInfo accountInfo 1;
    struct mansvc_13_5_2__StorageNodeInfo homeNodeInfo 1;
};
struct mansvc_14_0_0__GetAccountInfoResponse {
    struct mansvc_13_5_1__AccountInfo accountInfo 1;
    common__String accountToken 1;
    struct mansvc_13_5_2__StorageNodeInfo homeNodeInfo 1;
};
struct mansvc_14_0_0__GetPartnerBrandingRequest {
    common__Id partnerId 1;
};
struct mansvc_14_0_0__PartnerStatistics {
    // values is a list of texts declared with at least one item, held in the same record as the
    // partner's id.
    common__Id partnerId 1;
    std::vector<common__String> values 1;
};
struct mansvc_14_0_0__PartnerStatisticsQuery {
    // partners and fields are each declared with at least one item; from and to are required.
    std::vector<common__Id> partners 1;
    std::vector<common__String> fields 1;
    common__DateTime from 1;
    common__DateTime to 1;
};
struct mansvc_14_0_0__PartnerStatisticsReport {
    // Declared with at least one partner's statistics.
    std::vector<struct mansvc_14_0_0__PartnerStatistics> perPartnerStatistics 1;
};
struct mansvc_14_0_0__ReportPartnerStatisticsRequest {
    struct mansvc_14_0_0__PartnerStatisticsQuery query 1;
};
struct mansvc_14_1_0__AccountInfo {
    // The 13.5.1 account with storageId, an optional plain int, appended.
    common__Id *id 0;
    common__NonEmptyString *name 0;
    common__NonEmptyString *password 0;
    common__NonEmptyString *token 0;
    common__Id *partnerId 0;
    common__Id *productId 0;
    common__Id *locationId 0;
    common__DateTime *creationTime 0;
    common__DateTime *expirationTime 0;
    common__Size *expectedBackupSize 0;
    int *accountGroupId 0;
    int *storageId 0;
};
struct mansvc_14_1_0__AddAccountRequest {
    common__String *name 0;
    common__String *password 0;
    common__Id partnerId 1;
    common__Id productId 1;
    common__Id locationId 1;
    common__String *encryptionKey 0;
    common__Size *expectedBackupSize 0;
    common__DateTime *expirationTime 0;
    int *accountGroupId 0;
    int *storageId 0;
    struct mansvc__DownloadLinkInfo *downloadLinkInfo 0;
};
struct mansvc_14_1_0__ArrayOfRuleFlags {
    std::set<enum mansvc_14_1_0__RuleFlags> string 0;
};
struct mansvc_14_1_0__NotificationRule {
    // The 13.2.0 rule with its flags in the 14.1.0 set, which adds EventBased.
    int id 1;
    common__NonEmptyString name 1;
    enum mansvc__NotificationRuleEntity entity 1;
    common__Id partnerId 1;
    common__NonEmptyString expression 1;
    enum mansvc__NotificationRulePredicate predicate 1;
    common__NonEmptyString schedule 1;
    enum mansvc__NotificationTransportType transportType 1;
    common__Id templateId 1;
    common__NonEmptyString recipients 1;
    bool enabled 1;
    struct mansvc_14_1_0__ArrayOfRuleFlags *flags 0;
    int *revision 0;
};
struct mansvc_14_1_0__AddNotificationRuleRequest {
    struct mansvc_14_1_0__NotificationRule rule 1;
};
struct mansvc_14_1_0__ArrayOfNotificationRule {
    std::vector<struct mansvc_14_1_0__NotificationRule> notificationRules 0;
};
struct mansvc_14_1_0__EnumerateNotificationRulesResponse {
    struct mansvc_14_1_0__ArrayOfNotificationRule rules 1;
};
struct mansvc_14_1_0__GetAccountInfoByIdResponse {
    struct mansvc_14_1_0__AccountInfo accountInfo 1;
    struct mansvc_13_5_2__StorageNodeInfo homeNodeInfo 1;
};
struct mansvc_14_1_0__GetAccountInfoResponse {
    struct mansvc_14_1_0__AccountInfo accountInfo 1;
    common__String accountToken 1;
    struct mansvc_13_5_2__StorageNodeInfo homeNodeInfo 1;
};
struct mansvc_14_1_0__GetNotificationRuleResponse {
    struct mansvc_14_1_0__NotificationRule rule 1;
};
struct mansvc_14_1_0__ModifyNotificationRuleRequest {
    struct mansvc_14_1_0__NotificationRule rule 1;
};
struct mansvc_14_2_1__EnumerateAccountStatisticsReportsRequest {
    // EnumerateAccountStatisticsReports sends this form, where sizeFormat is required; the reply
    // is the 13.5.0 list of pairs.
    enum mansvc__AccountStatisticsReportFormat format 1;
    enum mansvc__AccountStatisticsReportGranularity granularity 1;
    common__DateTime timestamp 0;
    enum mansvc_14_2_1__AccountStatisticsReportSizeFormat sizeFormat 1;
    struct mansvc__AccountStatisticsQuery query 1;
};
struct mansvc_15_0_0__AccountStatisticsQuery {
    // selectionMode is required and sits between filter and startRecordNumber;
    // EnumerateAccountStatistics sends this query.
    common__Id partnerId 1;
    common__String filter 0;
    enum mansvc_15_0_0__AccountStatisticsSelectionMode selectionMode 1;
    unsigned int startRecordNumber 1;
    unsigned int recordsCount 1;
    common__String orderBy 0;
    struct mansvc__ArrayOfStrings columns 0;
    struct mansvc__ArrayOfStrings totals 0;
};
struct mansvc_15_0_0__NotificationRule {
    // The 14.1.0 rule with a required statType appended after revision.
    int id 1;
    common__NonEmptyString name 1;
    enum mansvc__NotificationRuleEntity entity 1;
    common__Id partnerId 1;
    common__NonEmptyString expression 1;
    enum mansvc__NotificationRulePredicate predicate 1;
    common__NonEmptyString schedule 1;
    enum mansvc__NotificationTransportType transportType 1;
    common__Id templateId 1;
    common__NonEmptyString recipients 1;
    bool enabled 1;
    struct mansvc_14_1_0__ArrayOfRuleFlags *flags 0;
    int *revision 0;
    enum mansvc_15_0_0__StatisticsType statType 1;
};
struct mansvc_15_0_0__AddNotificationRuleRequest {
    struct mansvc_15_0_0__NotificationRule rule 1;
};
struct mansvc_15_0_0__UserInfo {
    // partnerId is required here; fullname is optional. AddUser sends this form, and GetUserInfo
    // and GetUserInfoById read it.
    common__Id *id 0;
    common__Id partnerId 1;
    common__NonEmptyString *name 0;
    common__NonEmptyString *password 0;
    common__Id *roleId 0;
    bool *doubleCheckedEnabled 0;
    common__String *doubleCheckedUserName 0;
    common__LongString *emailAddress 0;
    common__LongString *fullname 0;
};
struct mansvc_15_0_0__AddUserRequest {
    struct mansvc_15_0_0__UserInfo userInfo 1;
};
struct mansvc_15_0_0__ArrayOfNotificationRule {
    std::vector<struct mansvc_15_0_0__NotificationRule> notificationRules 0;
};
struct mansvc_15_0_0__ArrayOfUserInfo {
    std::vector<struct mansvc_15_0_0__UserInfo> userInfo 0;
};
struct mansvc_15_0_0__EnumerateAccountStatisticsRequest {
    struct mansvc_15_0_0__AccountStatisticsQuery query 1;
};
struct mansvc_15_0_0__EnumerateNotificationRulesResponse {
    struct mansvc_15_0_0__ArrayOfNotificationRule rules 1;
};
struct mansvc_15_0_0__GetAccountInfoByIdResponse {
    struct mansvc_14_1_0__AccountInfo accountInfo 1;
    struct mansvc_13_5_2__StorageNodeInfo *homeNodeInfo 0;
};
struct mansvc_15_0_0__GetNotificationRuleResponse {
    struct mansvc_15_0_0__NotificationRule rule 1;
};
struct mansvc_15_0_0__ModifyNotificationRuleRequest {
    struct mansvc_15_0_0__NotificationRule rule 1;
};
struct mansvc_15_0_0__ModifyUserRequest {
    struct mansvc_15_0_0__UserInfo userInfo 1;
};
struct mansvc_15_0_1__NotificationRule {
    // The 15.0.0 rule with entity widened to the 15.0.1 entities.
    int id 1;
    common__NonEmptyString name 1;
    enum mansvc_15_0_1__NotificationRuleEntity entity 1;
    common__Id partnerId 1;
    common__NonEmptyString expression 1;
    enum mansvc__NotificationRulePredicate predicate 1;
    common__NonEmptyString schedule 1;
    enum mansvc__NotificationTransportType transportType 1;
    common__Id templateId 1;
    common__NonEmptyString recipients 1;
    bool enabled 1;
    struct mansvc_14_1_0__ArrayOfRuleFlags *flags 0;
    int *revision 0;
    enum mansvc_15_0_0__StatisticsType statType 1;
};
struct mansvc_15_0_1__AddNotificationRuleRequest {
    struct mansvc_15_0_1__NotificationRule rule 1;
};
struct mansvc_15_0_1__ArrayOfNotificationRule {
    std::vector<struct mansvc_15_0_1__NotificationRule> notificationRules 0;
};
struct mansvc_15_0_1__GetPartnerDetalizationDataRequest {
    // All three required; the reply's content is a Blob of up to 3145728.
    common__Id partnerId 1;
    common__DateTime date 1;
    bool withDetailedStatistics 1;
};
struct mansvc_15_0_1__ModifyNotificationRuleRequest {
    struct mansvc_15_0_1__NotificationRule rule 1;
};
struct mansvc_15_7_0__StorageNodeInfo {
    // The 13.5.2 node with privilegedStorage, required, after totalStorage.
    common__Id id 1;
    common__Id locationId 1;
    common__Id storageId 1;
    common__NonEmptyString name 1;
    common__NonEmptyString family 1;
    common__NonEmptyString user 1;
    common__NonEmptyString password 1;
    common__NonEmptyString host 1;
    common__String path 1;
    common__String gatewayHost 1;
    common__String *httpGatewayHost 0;
    common__NonEmptyString state 1;
    int activeAccounts 1;
    int totalAccounts 1;
    common__Size usedStorage 1;
    common__Size totalStorage 1;
    common__Size privilegedStorage 1;
    struct mansvc__StorageNodeModeInfo modeInfo 1;
    struct mansvc__StorageNodeCertificateInfo *certificateInfo 0;
};
struct mansvc_15_7_0__ArrayOfStorageNodeInfo {
    std::vector<struct mansvc_15_7_0__StorageNodeInfo> storageNodeInfo 0;
};
struct mansvc_15_7_0__AccountStorageNodeInfo {
    // storageNodes is optional here, so an account record without nodes reads.
    common__Id accountId 1;
    common__Id currentStorageNodeId 1;
    struct mansvc_15_7_0__ArrayOfStorageNodeInfo storageNodes 0;
};
struct mansvc_15_7_0__ArrayOfAccountStorageNodeInfo {
    std::vector<struct mansvc_15_7_0__AccountStorageNodeInfo> accountStorageNodeInfo 0;
};
struct mansvc_15_7_0__GetAccountInfoByIdResponse {
    struct mansvc_14_1_0__AccountInfo accountInfo 1;
    struct mansvc_15_7_0__StorageNodeInfo *homeNodeInfo 0;
};
struct mansvc_15_7_0__GetAccountInfoResponse {
    struct mansvc_14_1_0__AccountInfo accountInfo 1;
    common__String accountToken 1;
    struct mansvc_15_7_0__StorageNodeInfo homeNodeInfo 1;
};
struct mansvc_15_7_0__RegisterEmailRequest {
    // email is required but may be empty, up to 4096; UnregisterEmail takes the same shape.
    common__String email 1;
};
struct mansvc_15_7_0__UnregisterEmailRequest {
    common__String email 1;
};
struct mansvc_15_7_0__UpdateStorageNodeStateInfo {
    common__NonEmptyString state 1;
    common__Size *usedStorage 0;
    common__Size *totalStorage 0;
    common__Size *privilegedStorage 0;
};
struct mansvc_15_7_0__UpdateStorageNodeStateRequest {
    common__Id storageNodeId 1;
    struct mansvc_15_7_0__UpdateStorageNodeStateInfo updateStateInfo 1;
};
struct mansvc_15_7_1__AccountInfo {
    // The 14.1.0 account with nameAlias, an optional non-empty text, after name.
    common__Id *id 0;
    common__NonEmptyString *name 0;
    common__NonEmptyString *nameAlias 0;
    common__NonEmptyString *password 0;
    common__NonEmptyString *token 0;
    common__Id *partnerId 0;
    common__Id *productId 0;
    common__Id *locationId 0;
    common__DateTime *creationTime 0;
    common__DateTime *expirationTime 0;
    common__Size *expectedBackupSize 0;
    int *accountGroupId 0;
    int *storageId 0;
};
struct mansvc_15_7_1__AddAccountRequest {
    // AddAccount sends this form: nameAlias after name, accountGroupId and storageId as optional
    // plain ints.
    common__String *name 0;
    common__String *nameAlias 0;
    common__String *password 0;
    common__Id partnerId 1;
    common__Id productId 1;
    common__Id locationId 1;
    common__String *encryptionKey 0;
    common__Size *expectedBackupSize 0;
    common__DateTime *expirationTime 0;
    int *accountGroupId 0;
    int *storageId 0;
    struct mansvc__DownloadLinkInfo *downloadLinkInfo 0;
};
struct mansvc_15_7_1__ModifyAccountByIdRequest {
    struct mansvc_15_7_1__AccountInfo accountInfo 1;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc_15_7_1__ModifyAccountRequest {
    // Every account member optional, with nameAlias after name; accountGroupId is typed
    // common__Id.
    common__String *name 0;
    common__String *nameAlias 0;
    common__String *password 0;
    common__Id *partnerId 0;
    common__Id *productId 0;
    common__Id *locationId 0;
    common__NonEmptyString *encryptionKey 0;
    common__Size *expectedBackupSize 0;
    common__DateTime *expirationTime 0;
    common__Id *accountGroupId 0;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc_15_11_0__PartnerInfo {
    // The 13.5.0 partner without greatPlainsId and with externalPartnerProperties in the 15.11.0
    // form.
    common__Id *id 0;
    int *parentId 0;
    common__NonEmptyString *name 0;
    enum mansvc_13_2_0__PartnerLevel *level 0;
    enum mansvc__PartnerPrivilege *privilege 0;
    struct mansvc__ArrayOfPartnerServiceTypes *childServiceTypes 0;
    enum mansvc__PartnerServiceType *serviceType 0;
    enum mansvc__PartnerState *state 0;
    enum mansvc__PartnerWeight *weight 0;
    common__Id *locationId 0;
    struct mansvc_13_2_0__ArrayOfPartnerFlags *flags 0;
    common__String *updatePackagesMaxAllowedVersion 0;
    common__String *externalCode 0;
    struct mansvc__PartnerCompanyInfo company 1;
    common__String *comment 0;
    common__LongLong *minimalBillAmount 0;
    common__DateTime *trialRegistrationTime 0;
    common__DateTime *trialExpirationTime 0;
    common__String *mailFrom 0;
    struct mansvc__AdvancedPartnerPropertiesInfo *advancedPartnerProperties 0;
    struct mansvc_15_11_0__ExternalPartnerPropertiesInfo *externalPartnerProperties 0;
    struct mansvc__ArrayOfPairOfStrings *featuresRestrictions 0;
    enum mansvc_13_5_0__PartnerMailingOption *mailingOption 0;
};
struct mansvc_15_11_0__AddPartnerRequest {
    struct mansvc_15_11_0__PartnerInfo partnerInfo 1;
    bool createDefaultAccount 0;
};
struct mansvc_15_11_0__ExternalPartnerPropertiesInfoWithPartnerId {
    // partnerId required; the properties are optional but not a pointer.
    common__Id partnerId 1;
    struct mansvc_15_11_0__ExternalPartnerPropertiesInfo externalPartnerProperty 0;
};
struct mansvc_15_11_0__ArrayOfExternalPartnerProperties {
    std::vector<struct mansvc_15_11_0__ExternalPartnerPropertiesInfoWithPartnerId> externalPartnerProperties 0;
};
struct mansvc_15_11_0__EnumerateExternalPartnerPropertiesRequest {
    std::set<common__Id> partnerId 1;
};
struct mansvc_15_11_0__GetPartnerUsersLoginTimesRequest {
    common__Id partnerId 1;
};
struct mansvc_15_11_0__ModifyPartnerRequest {
    struct mansvc_15_11_0__PartnerInfo partnerInfo 1;
    bool forceRemoveCustomColumnValuesInOldScope 0;
};
struct mansvc_15_11_0__PartnerUsersLoginInfo {
    common__DateTime *firstLoginTime 0;  // required, may be nil
    common__DateTime *lastLoginTime 0;  // required, may be nil
};
struct mansvc_15_11_0__RegisterPartnerProperty {
    // Both required; either may be empty.
    common__String name 1;
    common__String key 1;
};
struct mansvc_15_11_0__RegisterExternalPartnerPropertyRequest {
    // Optional but not a pointer, so the record is held even when absent.
    struct mansvc_15_11_0__RegisterPartnerProperty registerPartnerProperty 0;
};
struct mansvc_15_11_0__SetExternalPartnerPropertiesRequest {
    // partnerId beside the 15.11.0 properties, both required.
    common__Id partnerId 1;
    struct mansvc_15_11_0__ExternalPartnerPropertiesInfo externalPartnerProperties 1;
};
struct mansvc_15_12_0__RemovedPartnerInfo {
    // The 13.5.0 partner with its removal time, both required.
    struct mansvc_13_5_0__PartnerInfo partnerInfo 1;
    common__DateTime removalTime 1;
};
struct mansvc_15_12_0__ArrayOfRemovedPartnerInfo {
    std::vector<struct mansvc_15_12_0__RemovedPartnerInfo> partnerInfo 1;
};
struct mansvc_15_12_0__EnumerateRemovedPartnersRequest {
    // parentPartnerId is a required plain int; the period is required. The reply is the 16.9.0
    // list, declared with at least one item.
    int parentPartnerId 1;
    common__DateTime startTime 1;
    common__DateTime endTime 1;
};
struct mansvc_15_12_0__EnumerateRemovedPartnersResponse {
    struct mansvc_15_12_0__ArrayOfRemovedPartnerInfo partners 1;
};
struct mansvc__AddAccountResponse {
    // accountId is required; name, password, token and accountConfig are optional, accountConfig a
    // plain std::string with no length bound. verb and verbPin are optional pointers here, though
    // required in GetDownloadLinkVerb's reply.
    common__Id accountId 1;
    common__String name 0;
    common__String password 0;
    common__String token 0;
    std::string accountConfig 0;
    common__NonEmptyString *verb 0;
    int *verbPin 0;
};
struct mansvc_13_5_1__AddAccountGroupResponse {
    common__Id id 1;
};
struct mansvc_17_5_0__AddAccountNodeResponse {
    // The new node's id, in the element name RemoveAccountNode's request also uses.
    common__Id accounNodeId 1;
};
struct mansvc__AddContactNoteResponse {
    common__Id contactNoteId 1;
};
struct mansvc__AddContactPersonResponse {
    common__Id contactPersonId 1;
};
struct mansvc__AddCustomColumnResponse {
    common__Id customColumnId 1;
};
struct mansvc__AddLocationResponse {
    common__Id locationId 1;
};
struct mansvc__AddNotificationRuleResponse {
    common__Id id 1;
};
struct mansvc__AddNotificationTemplateResponse {
    common__Id id 1;
};
struct mansvc__AddNotificationTransportResponse {
    common__Id id 1;
};
struct mansvc__AddPartnerResponse {
    common__Id partnerId 1;
};
struct mansvc_17_5_0__AddPartnerExResponse {
    // partnerId and resetPasswordUrl both required; the URL may be empty.
    common__Id partnerId 1;
    common__String resetPasswordUrl 1;
};
struct mansvc__AddProductResponse {
    common__Id productId 1;
};
struct mansvc__AddRegionResponse {
    common__Id regionId 1;
};
struct mansvc__AddRootJobResponse {
    common__Id jobId 1;
};
// A reply without members: success carries no id for the aggregate added.
struct mansvc__AddStatisticsHistoryAggregateResponse {
};
struct mansvc__AddStorageResponse {
    common__Id storageId 1;
};
struct mansvc__AddStorageNodeResponse {
    common__Id storageNodeId 1;
};
struct mansvc__AddUserResponse {
    common__Id id 1;
};
struct mansvc__AuthenticateResponse {
    // Both required; the stage is the mansvc enumeration, and authId may be empty text.
    enum mansvc__AuthenticationStage authenticationStage 1;
    common__String authId 1;
};
// A reply type without members, distinct from mansvc__EmptyResponse.
struct mansvc_16_2_1__CancelAuthenticationResponse {
};
struct mansvc__ChangeAccountPasswordResponse {
    // Required, though the text may be empty.
    common__String newEncodedPassword 1;
};
struct mansvc__ChangePartnerStateResponse {
    // The partner's state after the action, required.
    enum mansvc__PartnerState newPartnerState 1;
};
struct mansvc__ControlJobResponse {
};
// The member-less reply taken by the operations that return nothing, Login among them; other
// member-less replies in this file are separate types.
struct mansvc__EmptyResponse {
};
struct mansvc_13_5_1__EnumerateAccountGroupsResponse {
    // Required; the list of groups may be empty.
    struct mansvc_13_5_1__ArrayOfAccountGroupInfo accountGroups 1;
};
struct mansvc_16_7_1__EnumerateAccountHistoryStatisticsResponse {
    struct mansvc_16_7_1__ArrayOfAccountStatisticsInfo accountStatistics 0;
    struct mansvc__TotalStatisticsInfo totalStatistics 1;
};
struct mansvc_16_7_1__EnumerateAccountStatisticsResponse {
    struct mansvc_16_7_1__ArrayOfAccountStatisticsInfo accountStatistics 0;
    struct mansvc__TotalStatisticsInfo totalStatistics 1;
};
struct mansvc_13_5_0__EnumerateAccountStatisticsReportsResponse {
    struct mansvc_13_5_0__ArrayOfPartnerAccountStatisticsReportPair partnerReports 1;
};
struct mansvc__EnumerateAccountsResponse {
    struct mansvc__ArrayOfAccountInfo accounts 1;
};
struct mansvc_15_0_1__EnumerateNotificationRulesResponse {
    struct mansvc_15_0_1__ArrayOfNotificationRule rules 1;
};
struct mansvc__EnumerateAdvancedPartnerPropertiesResponse {
    struct mansvc__ArrayOfAdvancedPartnerPropertiesInfo advancedPartnerProperties 1;
};
struct mansvc_13_2_0__EnumerateAdvancedPartnerPropertiesByPartnerIdsResponse {
    struct mansvc__ArrayOfAdvancedPartnerPropertiesInfo advancedPartnerProperties 1;
};
struct mansvc__EnumerateAggregatedStatisticsHistoryResponse {
    // A vector directly in the reply, not wrapped in an array type; it may be empty.
    std::vector<struct mansvc__AggregatedStatisticsHistorySeries> aggregatedStatistics 0;
};
struct mansvc_13_5_0__EnumerateAllContactPersonsResponse {
    struct mansvc_13_2_0__ArrayOfContactPersonInfo contactPersons 1;
};
struct mansvc__EnumerateAllNotificationTransportsResponse {
    struct mansvc__ArrayOfNotificationTransport transports 1;
};
struct mansvc__EnumerateAllowedUpdatePackageVersionsResponse {
    // Required; the versions are plain texts without a length bound.
    struct mansvc__ArrayOfStrings versions 1;
};
struct mansvc_13_5_1__EnumerateAuditActionEntityTypesResponse {
    struct mansvc_13_5_1__ArrayOfAuditActionEntityTypeInfo auditActionEntityTypes 1;
};
struct mansvc_13_5_1__EnumerateAuditActionOperationTypesResponse {
    struct mansvc_13_5_1__ArrayOfAuditActionOperationTypeInfo auditActionOperationTypes 1;
};
struct mansvc_13_5_1__EnumerateAuditActionResultTypesResponse {
    struct mansvc_13_5_1__ArrayOfAuditActionResultTypeInfo auditActionResultTypes 1;
};
struct mansvc_14_0_0__EnumerateAuditActionsResponse {
    struct mansvc_14_0_0__ArrayOfAuditActionInfo auditActions 1;
};
struct mansvc_13_2_0__EnumerateBillingContactPersonsResponse {
    struct mansvc_13_2_0__ArrayOfContactPersonInfo contactPersons 1;
};
struct mansvc__EnumerateColumnsResponse {
    // columns is optional here.
    struct mansvc__ArrayOfColumns columns 0;
};
struct mansvc_13_2_1__EnumerateContactNotesResponse {
    struct mansvc_13_2_1__ArrayOfDetailedContactNoteInfo contactNotes 1;
};
struct mansvc_13_2_0__EnumerateContactPersonsResponse {
    struct mansvc_13_2_0__ArrayOfContactPersonInfo contactPersons 1;
};
struct mansvc__EnumerateCustomColumnsResponse {
    struct mansvc__ArrayOfCustomColumnInfo customColumns 1;
};
struct mansvc__EnumerateEndCustomerPricesResponse {
    struct mansvc__ArrayOfEndCustomerPriceInfo prices 1;
};
struct mansvc_15_11_0__EnumerateExternalPartnerPropertiesResponse {
    struct mansvc_15_11_0__ArrayOfExternalPartnerProperties externalPartnerPropertiesArray 0;
};
struct mansvc__EnumerateFeaturesResponse {
    struct mansvc__ArrayOfFeatureInfo features 1;
};
struct mansvc__EnumerateJobTypeDescriptorsResponse {
    struct storsvc__ArrayOfJobTypeDescriptor descriptors 1;
};
struct mansvc__EnumerateJobsResponse {
    struct storsvc__ArrayOfJobInfo jobs 1;
};
struct mansvc__EnumerateLastContactNotesResponse {
    struct mansvc__ArrayOfContactNoteInfo contactNotes 0;
};
struct mansvc__EnumerateLocationsResponse {
    struct mansvc__ArrayOfLocationInfo locations 1;
};
struct mansvc__EnumerateNotificationTransportsResponse {
    struct mansvc__ArrayOfNotificationTransport transports 1;
};
struct mansvc__EnumeratePartnerFeaturesResponse {
    struct mansvc__ArrayOfFeatureInfo features 1;
};
struct mansvc_14_0_0__EnumeratePartnerRangeAggregatedStatisticsHistoryResponse {
    struct mansvc_14_0_0__ArrayOfAggregatedStatisticsHistoryInfoPerPartner partnerRangeAggregatedStatistics 1;
};
struct mansvc__EnumeratePartnerStateTransitionsResponse {
    struct mansvc__ArrayOfPartnerStateTransitions partnerStateTransitions 1;
};
struct mansvc_13_2_0__EnumeratePartnerStatesByPeriodResponse {
    struct mansvc_13_2_0__ArrayOfPartnerStateChangeRecords partnersStates 1;
};
struct mansvc__EnumeratePartnerUrlsResponse {
    struct mansvc__ArrayOfPartnerUrlInfo urls 1;
};
struct mansvc_16_3_0__EnumeratePartnerUsersLoginTimesResponse {
    struct mansvc_16_3_0__ArrayOfPartnerUsersLoginInfo partnerUsersLoginTimesCollection 1;
};
struct mansvc_16_9_0__EnumeratePartnersResponse {
    struct mansvc_16_9_0__ArrayOfPartnerInfo partners 1;
};
struct mansvc_16_9_0__EnumeratePartnersAtTimeResponse {
    struct mansvc_16_9_0__ArrayOfPartnerInfo partners 1;
};
struct mansvc__EnumeratePermissionsResponse {
    struct mansvc__ArrayOfActionPermissions permissions 1;
};
struct mansvc_13_2_2__EnumerateProductsResponse {
    struct mansvc__ArrayOfProductInfo products 0;
    // products is optional, featuresRestrictions required; EnumerateProducts reads this form.
    struct mansvc__ArrayOfPairOfStrings featuresRestrictions 1;
};
struct mansvc_13_2_0__EnumerateRecentAggregatedStatisticsHistoryResponse {
    struct mansvc_13_2_0__ArrayOfRecentAggregatedStatisticsHistoryInfo recentAggregatedStatistics 1;
};
struct mansvc__EnumerateRegionsResponse {
    struct mansvc__ArrayOfRegionInfo regions 1;
};
struct mansvc_14_0_0__EnumerateRemoteInstallationLocationsResponse {
    struct mansvc_14_0_0__ArrayOfRemoteInstallationLocationInfo remoteInstallationLocations 1;
};
struct mansvc_16_9_0__EnumerateRemovedPartnersResponse {
    struct mansvc_16_9_0__ArrayOfRemovedPartnerInfo partners 1;
};
struct mansvc_14_0_0__EnumerateStatisticsHistoryAggregateDescriptorsResponse {
    struct mansvc_14_0_0__ArrayOfStatisticsAggregateDescriptor descriptors 0;
};
struct mansvc_15_7_0__EnumerateStorageNodesResponse {
    // storageNodes is optional in this form.
    struct mansvc_15_7_0__ArrayOfStorageNodeInfo storageNodes 0;
};
struct mansvc_15_7_0__EnumerateStorageNodesByAccountIdResponse {
    struct mansvc_15_7_0__ArrayOfAccountStorageNodeInfo accountStorageNodes 0;
};
struct mansvc__EnumerateStorageStatisticsResponse {
    struct mansvc__ArrayOfStorageStatisticsInfo storageStatistics 1;
};
struct mansvc__EnumerateStoragesResponse {
    struct mansvc__ArrayOfStorageInfo storages 1;
};
struct mansvc__EnumerateTemplatesResponse {
    struct mansvc__ArrayOfNotificationTemplate notificationTemplates 1;
};
struct mansvc_13_2_0__EnumerateTrialActivityIndicatorsResponse {
    struct mansvc_13_2_0__ArrayOfTrialActivityIndicators trialActivityIndicators 1;
};
struct mansvc_13_5_0__EnumerateUniquePartnerStatesByPeriodResponse {
    struct mansvc_13_2_0__ArrayOfPartnerStateChangeRecords partnersStates 1;
};
struct mansvc__EnumerateUserRolesResponse {
    struct mansvc__ArrayOfUserRoleInfo userRoles 1;
};
struct mansvc_15_0_0__EnumerateUsersResponse {
    struct mansvc_15_0_0__ArrayOfUserInfo users 1;
};
struct mansvc__GetAccountCustomColumnValuesResponse {
    struct mansvc__ArrayOfCustomColumnValue customColumnValues 1;
};
struct mansvc__GetAccountCustomColumnValuesByIdResponse {
    struct mansvc__ArrayOfCustomColumnValue customColumnValues 0;
};
struct mansvc__GetAccountFeaturesResponse {
    struct mansvc__ArrayOfPairOfStrings features 1;
};
struct mansvc__GetAccountFeaturesByIdResponse {
    struct mansvc__ArrayOfPairOfStrings features 0;
};
struct mansvc_13_5_1__GetAccountGroupResponse {
    struct mansvc_13_5_1__AccountGroupInfo accountGroupInfo 1;
};
struct mansvc_15_7_1__GetAccountInfoResponse {
    struct mansvc_15_7_1__AccountInfo accountInfo 1;
    common__String accountToken 1;
    struct mansvc_15_7_0__StorageNodeInfo homeNodeInfo 1;
};
struct mansvc_15_7_1__GetAccountInfoByIdResponse {
    struct mansvc_15_7_1__AccountInfo accountInfo 1;
    struct mansvc_15_7_0__StorageNodeInfo *homeNodeInfo 0;
};
struct mansvc__GetAdvancedPartnerPropertiesResponse {
    struct mansvc__AdvancedPartnerPropertiesInfo advancedPartnerPropertiesInfo 1;
};
struct mansvc_16_7_1__GetAutoLoginUrlResponse {
    // url is optional; a reply without it reads with a null pointer.
    common__String *url 0;
};
struct mansvc_16_9_0__GetCloudInfoResponse {
    struct mansvc_16_9_0__CloudInfo cloudInfo 1;
};
struct mansvc__GetContactNoteInfoResponse {
    struct mansvc__ContactNoteInfo contactNoteInfo 1;
};
struct mansvc_13_2_0__GetContactPersonInfoByIdResponse {
    struct mansvc_13_2_0__ContactPersonInfo contactPersonInfo 1;
};
struct mansvc__GetCustomColumnInfoByIdResponse {
    struct mansvc__CustomColumnInfo customColumnInfo 1;
};
struct mansvc_16_2_1__GetDoubleCheckAuthenticationStatusResponse {
    // wasPushSent and authenticationStatus are required, the status a non-empty text; denyReason
    // is optional.
    bool wasPushSent 1;
    common__NonEmptyString authenticationStatus 1;
    common__String *denyReason 0;
};
// A reply without members: GetDoubleCheckedLoginStatus carries nothing back on success.
struct mansvc__GetDoubleCheckedLoginStatusResponse {
};
struct mansvc__GetDownloadLinkVerbResponse {
    // Both required here; verbPin is a plain int.
    common__String verb 1;
    int verbPin 1;
};
struct mansvc_13_5_2__GetFennickPartnerExtendedLicenseResponse {
    // The license is optional; a reply without one holds a null pointer.
    struct mansvc_13_5_2__FennickExtendedLicense *fennickLicense 0;
};
struct mansvc_13_5_2__GetFennickPartnerLicenseResponse {
    struct mansvc_13_5_2__FennickLicense *fennickLicense 0;
};
struct mansvc__GetLocationInfoByNameResponse {
    struct mansvc__LocationInfo locationInfo 1;
};
struct mansvc_15_0_1__GetNotificationRuleResponse {
    struct mansvc_15_0_1__NotificationRule rule 1;
};
struct mansvc__GetNotificationTemplateResponse {
    struct mansvc__NotificationTemplate notificationTemplate 1;
};
struct mansvc__GetNotificationTransportResponse {
    struct mansvc__NotificationTransport transport 1;
};
struct mansvc_14_0_0__GetPartnerBrandingResponse {
    struct mansvc__ArchiveInfo brandingArchive 1;
};
struct mansvc_15_0_1__GetPartnerDetalizationDataResponse {
    // Required; up to 3145728 long.
    common__Blob content 1;
};
struct mansvc_16_9_0__GetPartnerInfoResponse {
    struct mansvc_16_9_0__PartnerInfo partnerInfo 1;
};
struct mansvc_16_9_0__GetPartnerInfoByIdResponse {
    struct mansvc_16_9_0__PartnerInfo partnerInfo 1;
};
struct mansvc__GetPartnerNotificationTemplateResponse {
    struct mansvc__NotificationTemplate notificationTemplate 1;
};
struct mansvc__GetPartnerPriceCurrencyResponse {
    common__String currency 1;
};
struct mansvc__GetPartnerUrlResponse {
    common__String url 1;
};
struct mansvc_15_11_0__GetPartnerUsersLoginTimesResponse {
    // Required; both login times inside may be nil.
    struct mansvc_15_11_0__PartnerUsersLoginInfo partnerUsersLoginInfo 1;
};
struct mansvc__GetPartnersRuleAppliedToResponse {
    // Required; a vector of plain int ids that may be empty.
    struct mansvc__ArrayOfPartnerId partnerSet 1;
};
struct mansvc__GetRemoteClientConnectionLocatorResponse {
    common__String locator 1;
};
struct mansvc__GetRemoteConnectionConfigResponse {
    common__String config 1;
};
struct mansvc__GetRootPartnerNameResponse {
    common__String rootPartnerName 1;
};
struct mansvc__GetServerInfoResponse {
    // Required; the server's version is a non-empty text.
    struct mansvc__ServerInfo serverInfo 1;
};
struct mansvc_17_5_0__GetStorageNodeInfoResponse {
    // Required; the 15.7.0 node record.
    struct mansvc_15_7_0__StorageNodeInfo storageNodeInfo 1;
};
struct mansvc_15_0_0__GetUserInfoResponse {
    struct mansvc_15_0_0__UserInfo userInfo 1;
};
struct mansvc_15_0_0__GetUserInfoByIdResponse {
    struct mansvc_15_0_0__UserInfo userInfo 1;
};
struct mansvc__LookupTransportResponse {
    struct mansvc__NotificationTransport transport 1;
};
struct mansvc__ModifyContactNoteResponse {
};
struct mansvc_16_2_1__PushDoubleCheckNotificationResponse {
};
struct mansvc__RemoveContactNoteResponse {
};
struct mansvc__RemoveStatisticsHistoryAggregateResponse {
};
struct mansvc_14_0_0__ReportPartnerStatisticsResponse {
    struct mansvc_14_0_0__PartnerStatisticsReport partnerStatisticsReport 1;
};
struct mansvc_13_5_0__ResetFeaturesRestrictionsResponse {
};
struct mansvc__SetAccountExpirationTimeToUnlimitedResponse {
};
struct mansvc__SetAdvancedPartnerPropertiesResponse {
};
struct mansvc__SetEndCustomerPriceResponse {
};
struct mansvc__SetPartnerBrandingResponse {
};
struct mansvc__SetPartnerPriceCurrencyResponse {
};
struct mansvc__SetPartnerUrlResponse {
};
struct repsvc__EnumerateAccountAuditRequest {
    // account and token are required and non-empty; each reporting request names its account by
    // both.
    common__NonEmptyString account 1;
    common__NonEmptyString token 1;
};
struct repsvc__EnumerateAccountSessionsRequest {
    common__NonEmptyString account 1;
    common__NonEmptyString token 1;
};
struct repsvc__EnumerateAccountBackupFilesRequest {
    common__NonEmptyString account 1;
    common__NonEmptyString token 1;
    // sessionId is a required plain int, so 0 reads.
    int sessionId 1;
};
struct repsvc__EnumerateAccountRemovedBackupFilesRequest {
    common__NonEmptyString account 1;
    common__NonEmptyString token 1;
    int sessionId 1;
};
struct repsvc__EnumerateAccountSessionErrorsRequest {
    common__NonEmptyString account 1;
    common__NonEmptyString token 1;
    int sessionId 1;
};
struct repsvc__SendAccountCommandRequest {
    common__NonEmptyString account 1;
    common__NonEmptyString token 1;
    common__NonEmptyString command 1;
    // command is required and non-empty; parameters is an optional plain std::string with no
    // length bound.
    std::string parameters 0;
};
struct repsvc__OperationResult {
    // errorCode is optional here, required in common__OperationResult; errorMessage is optional in
    // both.
    int errorCode 0;
    std::string errorMessage 0;
};
struct repsvc__AuditActionInfo {
    // All required; actionId and timestamp are plain ints, and the texts are plain std::string
    // without a length bound.
    int actionId 1;
    int timestamp 1;
    std::string user 1;
    std::string operation 1;
    std::string details 1;
};
struct repsvc__BackupFileInfo {
    // size and sentSize refuse negatives; the three times are plain ints.
    std::string path 1;
    common__Size size 1;
    common__Size sentSize 1;
    int backupStartTime 1;
    int backupEndTime 1;
    int modificationTime 1;
};
struct repsvc__SessionErrorInfo {
    // All required; errorCode and timestamp are plain ints.
    std::string path 1;
    std::string errorText 1;
    int errorCode 1;
    int timestamp 1;
};
struct repsvc__SessionInfo {
    // All required. The 64-bit counters are plain LONG64 and read negatives; errorsCount, flags
    // and the times are plain ints.
    int id 1;
    std::string plugin 1;
    std::string type 1;
    LONG64 selectedSize 1;
    LONG64 selectedCount 1;
    LONG64 changedSize 1;
    LONG64 changedCount 1;
    LONG64 processedSize 1;
    LONG64 processedCount 1;
    LONG64 sentSize 1;
    int errorsCount 1;
    LONG64 licenceItemsCount 1;
    LONG64 removedFilesCount 1;
    int flags 1;
    int startTime 1;
    int endTime 1;
    std::string status 1;
};
struct repsvc__ArrayOfBackupFileInfo {
    std::vector<struct repsvc__BackupFileInfo> backupFileInfo 0;
};
struct repsvc__ArrayOfSessionErrorInfo {
    std::vector<struct repsvc__SessionErrorInfo> sessionErrorInfo 0;
};
struct repsvc__ArrayOfSessionInfo {
    std::vector<struct repsvc__SessionInfo> sessionInfo 0;
};
struct repsvc__SendAccountCommandResponse {
    // Required: a SendAccountCommand reply carries its result even when it reads successfully.
    struct repsvc__OperationResult operationResult 1;
};
struct repsvc__EnumerateAccountBackupFilesResponse {
    // files and operationResult are both required, so a result code can arrive in a reply that
    // reads successfully.
    struct repsvc__ArrayOfBackupFileInfo files 1;
    struct repsvc__OperationResult operationResult 1;
};
struct repsvc__EnumerateAccountRemovedBackupFilesResponse {
    struct repsvc__ArrayOfBackupFileInfo removedFiles 1;
    struct repsvc__OperationResult operationResult 1;
};
struct repsvc__EnumerateAccountSessionErrorsResponse {
    // errors is optional, operationResult required.
    struct repsvc__ArrayOfSessionErrorInfo errors 0;
    struct repsvc__OperationResult operationResult 1;
};
struct repsvc__EnumerateAccountSessionsResponse {
    struct repsvc__ArrayOfSessionInfo sessions 0;
    struct repsvc__OperationResult operationResult 1;
};
struct repsvc__EnumerateAccountAuditResponse {
    // A vector directly in the reply, optional; operationResult is required.
    std::vector<struct repsvc__AuditActionInfo> audit 0;
    struct repsvc__OperationResult operationResult 1;
};
// A request without members, taken by EnumerateLocations, EnumerateFeatures,
// EnumeratePartnerStateTransitions, EnumerateUserRoles, EnumerateActiveNotificationRules and
// EnumerateAllNotificationTransports.
struct mansvc__EmptyRequest {
};
struct mansvc__EnumerateRegionsRequest {
};
struct mansvc__EnumerateStatisticsHistoryAggregateDescriptorsRequest {
};
struct mansvc_14_0_0__EnumeratePermissionsRequest {
};
struct mansvc__GetServerInfoRequest {
};
struct mansvc__GetRootPartnerNameRequest {
};
struct mansvc__EnumerateJobTypeDescriptorsRequest {
};
struct mansvc_13_2_2__GetCloudInfoRequest {
};
struct mansvc_13_5_1__EnumerateAuditActionOperationTypesRequest {
};
struct mansvc_13_5_1__EnumerateAuditActionEntityTypesRequest {
};
struct mansvc_13_5_1__EnumerateAuditActionResultTypesRequest {
};

// The SOAP header carries the visa; a fault's detail the service's result,
// and its other content as literal XML, not read. (No member of any type:
// the runtime would look each element of the detail up among all the
// schema's types, by its name or xsi:type.)
struct SOAP_ENV__Header {
    // Qualified with the common prefix, unlike the unqualified members of the types above;
    // optional, so a message without a visa reads with an empty text.
    std::string common__visa 0;
};

struct SOAP_ENV__Detail {
    // A pointer: a fault whose detail lacks the element leaves it null, and a caller must check it
    // before reading errorCode.
    struct common__OperationResult *operationResult 0;
    _XML __any;
};

// Management-service operations, in slot order.
int mansvc_17_5_0__Login(struct mansvc__LoginRequest *request, struct mansvc__EmptyResponse &response);
// The reply's authId is text that may be empty, while GetDoubleCheckedLoginStatus' request
// requires a non-empty authId.
int mansvc_17_5_0__Authenticate(struct mansvc__AuthenticateRequest *request, struct mansvc__AuthenticateResponse &response);
// The three 16.2.1 double-check operations take a task id of the same type; Push and Cancel return
// member-less replies, each its own type.
int mansvc_17_5_0__PushDoubleCheckNotification(struct mansvc_16_2_1__PushDoubleCheckNotificationRequest *request, struct mansvc_16_2_1__PushDoubleCheckNotificationResponse &response);
int mansvc_17_5_0__CancelAuthentication(struct mansvc_16_2_1__CancelAuthenticationRequest *request, struct mansvc_16_2_1__CancelAuthenticationResponse &response);
int mansvc_17_5_0__GetDoubleCheckAuthenticationStatus(struct mansvc_16_2_1__GetDoubleCheckAuthenticationStatusRequest *request, struct mansvc_16_2_1__GetDoubleCheckAuthenticationStatusResponse &response);
int mansvc_17_5_0__GetDoubleCheckedLoginStatus(struct mansvc__GetDoubleCheckedLoginStatusRequest *request, struct mansvc__GetDoubleCheckedLoginStatusResponse &response);
// Sends the 15.7.1 request with nameAlias; the reply is the base AddAccountResponse.
int mansvc_17_5_0__AddAccount(struct mansvc_15_7_1__AddAccountRequest *request, struct mansvc__AddAccountResponse &response);
int mansvc_17_5_0__RemoveAccount(struct mansvc__RemoveAccountRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__RemoveAccountById(struct mansvc__RemoveAccountByIdRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__ModifyAccount(struct mansvc_15_7_1__ModifyAccountRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__ModifyAccountById(struct mansvc_15_7_1__ModifyAccountByIdRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__ChangeAccountPassword(struct mansvc__ChangeAccountPasswordRequest *request, struct mansvc__ChangeAccountPasswordResponse &response);
// The reply holds the 15.7.1 account and the 15.7.0 node, both required.
int mansvc_17_5_0__GetAccountInfo(struct mansvc__GetAccountInfoRequest *request, struct mansvc_15_7_1__GetAccountInfoResponse &response);
// The reply's node is optional, so an account without a home node reads.
int mansvc_17_5_0__GetAccountInfoById(struct mansvc__GetAccountInfoByIdRequest *request, struct mansvc_15_7_1__GetAccountInfoByIdResponse &response);
int mansvc_17_5_0__GetAccountFeatures(struct mansvc__GetAccountFeaturesRequest *request, struct mansvc__GetAccountFeaturesResponse &response);
int mansvc_17_5_0__GetAccountFeaturesById(struct mansvc__GetAccountFeaturesByIdRequest *request, struct mansvc__GetAccountFeaturesByIdResponse &response);
int mansvc_17_5_0__SetAccountFeatures(struct mansvc__SetAccountFeaturesRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__SetAccountFeaturesById(struct mansvc__SetAccountFeaturesByIdRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__EnumerateAccounts(struct mansvc__EnumerateAccountsRequest *request, struct mansvc__EnumerateAccountsResponse &response);
int mansvc_17_5_0__AddLocation(struct mansvc__AddLocationRequest *request, struct mansvc__AddLocationResponse &response);
int mansvc_17_5_0__GetLocationInfoByName(struct mansvc__GetLocationInfoByNameRequest *request, struct mansvc__GetLocationInfoByNameResponse &response);
// Takes the member-less mansvc__EmptyRequest; the reply's list is required.
int mansvc_17_5_0__EnumerateLocations(struct mansvc__EmptyRequest *request, struct mansvc__EnumerateLocationsResponse &response);
int mansvc_17_5_0__AddRegion(struct mansvc__AddRegionRequest *request, struct mansvc__AddRegionResponse &response);
int mansvc_17_5_0__EnumerateRegions(struct mansvc__EnumerateRegionsRequest *request, struct mansvc__EnumerateRegionsResponse &response);
int mansvc_17_5_0__AddProduct(struct mansvc__AddProductRequest *request, struct mansvc__AddProductResponse &response);
int mansvc_17_5_0__ModifyProduct(struct mansvc__ModifyProductRequest *request, struct mansvc__EmptyResponse &response);
// The 13.5.2 request and the reply type spelled as the service spells it.
int mansvc_17_5_0__GetProductInfo(struct mansvc_13_5_2__GetProductInfoRequest *request, struct mansvc_13_5_2__GetProductInfoResponce &response);
int mansvc_17_5_0__RemoveProduct(struct mansvc__RemoveProductRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__EnumerateFeatures(struct mansvc__EmptyRequest *request, struct mansvc__EnumerateFeaturesResponse &response);
int mansvc_17_5_0__EnumeratePartnerFeatures(struct mansvc__EnumeratePartnerFeaturesRequest *request, struct mansvc__EnumeratePartnerFeaturesResponse &response);
// The reply form requires featuresRestrictions.
int mansvc_17_5_0__EnumerateProducts(struct mansvc__EnumerateProductsRequest *request, struct mansvc_13_2_2__EnumerateProductsResponse &response);
int mansvc_17_5_0__AddStorage(struct mansvc__AddStorageRequest *request, struct mansvc__AddStorageResponse &response);
int mansvc_17_5_0__EnumerateStorages(struct mansvc__EnumerateStoragesRequest *request, struct mansvc__EnumerateStoragesResponse &response);
// Sends the 13.5.2 request, which adds httpGatewayHost.
int mansvc_17_5_0__AddStorageNode(struct mansvc_13_5_2__AddStorageNodeRequest *request, struct mansvc__AddStorageNodeResponse &response);
// The 15.7.0 reply, whose list of nodes is optional.
int mansvc_17_5_0__EnumerateStorageNodes(struct mansvc__EnumerateStorageNodesRequest *request, struct mansvc_15_7_0__EnumerateStorageNodesResponse &response);
// A set of accounts in; one record per account returned, each with an optional list of nodes.
int mansvc_17_5_0__EnumerateStorageNodesByAccountId(struct mansvc_13_5_2__EnumerateStorageNodesByAccountIdRequest *request, struct mansvc_15_7_0__EnumerateStorageNodesByAccountIdResponse &response);
int mansvc_17_5_0__UpdateStorageNode(struct mansvc_13_5_2__UpdateStorageNodeRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__UpdateStorageNodeState(struct mansvc_15_7_0__UpdateStorageNodeStateRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__GetRemoteClientConnectionLocator(struct mansvc__GetRemoteClientConnectionLocatorRequest *request, struct mansvc__GetRemoteClientConnectionLocatorResponse &response);
int mansvc_17_5_0__GetRemoteConnectionConfig(struct mansvc__GetRemoteConnectionConfigRequest *request, struct mansvc__GetRemoteConnectionConfigResponse &response);
int mansvc_17_5_0__EnumerateColumns(struct mansvc__EnumerateColumnsRequest *request, struct mansvc__EnumerateColumnsResponse &response);
int mansvc_17_5_0__EnumerateStatisticsHistoryAggregateDescriptors(struct mansvc__EnumerateStatisticsHistoryAggregateDescriptorsRequest *request, struct mansvc_14_0_0__EnumerateStatisticsHistoryAggregateDescriptorsResponse &response);
int mansvc_17_5_0__EnumerateAggregatedStatisticsHistory(struct mansvc__EnumerateAggregatedStatisticsHistoryRequest *request, struct mansvc__EnumerateAggregatedStatisticsHistoryResponse &response);
int mansvc_17_5_0__AddStatisticsHistoryAggregate(struct mansvc_14_0_0__AddStatisticsHistoryAggregateRequest *request, struct mansvc__AddStatisticsHistoryAggregateResponse &response);
int mansvc_17_5_0__RemoveStatisticsHistoryAggregate(struct mansvc__RemoveStatisticsHistoryAggregateRequest *request, struct mansvc__RemoveStatisticsHistoryAggregateResponse &response);
int mansvc_17_5_0__EnumerateStorageStatistics(struct mansvc__EnumerateStorageStatisticsRequest *request, struct mansvc__EnumerateStorageStatisticsResponse &response);
// AddPartner and AddPartnerEx send the same request; AddPartnerEx's reply adds resetPasswordUrl.
int mansvc_17_5_0__AddPartner(struct mansvc_16_9_0__AddPartnerRequest *request, struct mansvc__AddPartnerResponse &response);
int mansvc_17_5_0__AddPartnerEx(struct mansvc_16_9_0__AddPartnerRequest *request, struct mansvc_17_5_0__AddPartnerExResponse &response);
// By name, a non-empty text; the reply is the 16.9.0 partner.
int mansvc_17_5_0__GetPartnerInfo(struct mansvc__GetPartnerInfoRequest *request, struct mansvc_16_9_0__GetPartnerInfoResponse &response);
// By id, a plain int; the reply is the 16.9.0 partner.
int mansvc_17_5_0__GetPartnerInfoById(struct mansvc__GetPartnerInfoByIdRequest *request, struct mansvc_16_9_0__GetPartnerInfoByIdResponse &response);
int mansvc_17_5_0__ModifyPartner(struct mansvc_16_9_0__ModifyPartnerRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__RemovePartner(struct mansvc__RemovePartnerRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__ChangePartnerState(struct mansvc__ChangePartnerStateRequest *request, struct mansvc__ChangePartnerStateResponse &response);
int mansvc_17_5_0__EnumeratePartnerStateTransitions(struct mansvc__EmptyRequest *request, struct mansvc__EnumeratePartnerStateTransitionsResponse &response);
// The 13.2.0 request with its optional fields list; the 16.9.0 reply.
int mansvc_17_5_0__EnumeratePartners(struct mansvc_13_2_0__EnumeratePartnersRequest *request, struct mansvc_16_9_0__EnumeratePartnersResponse &response);
int mansvc_17_5_0__GetContactPersonInfoById(struct mansvc__GetContactPersonInfoByIdRequest *request, struct mansvc_13_2_0__GetContactPersonInfoByIdResponse &response);
int mansvc_17_5_0__AddContactPerson(struct mansvc_13_2_0__AddContactPersonRequest *request, struct mansvc__AddContactPersonResponse &response);
int mansvc_17_5_0__ModifyContactPerson(struct mansvc_13_2_0__ModifyContactPersonRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__RemoveContactPerson(struct mansvc__RemoveContactPersonRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__EnumerateContactPersons(struct mansvc_13_2_0__EnumerateContactPersonsRequest *request, struct mansvc_13_2_0__EnumerateContactPersonsResponse &response);
int mansvc_17_5_0__EnumerateBillingContactPersons(struct mansvc__EnumerateBillingContactPersonsRequest *request, struct mansvc_13_2_0__EnumerateBillingContactPersonsResponse &response);
// GetUserInfo reads the 15.0.0 user, AddUser sends it, and ModifyUser sends the 16.4.1 user.
int mansvc_17_5_0__GetUserInfo(struct mansvc__GetUserInfoRequest *request, struct mansvc_15_0_0__GetUserInfoResponse &response);
int mansvc_17_5_0__AddUser(struct mansvc_15_0_0__AddUserRequest *request, struct mansvc__AddUserResponse &response);
int mansvc_17_5_0__ModifyUser(struct mansvc_16_4_1__ModifyUserRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__RemoveUser(struct mansvc__RemoveUserRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__EnumerateUsers(struct mansvc_13_2_0__EnumerateUsersRequest *request, struct mansvc_15_0_0__EnumerateUsersResponse &response);
int mansvc_17_5_0__EnumerateUserRoles(struct mansvc__EmptyRequest *request, struct mansvc__EnumerateUserRolesResponse &response);
int mansvc_17_5_0__GetUserInfoById(struct mansvc_13_5_2__GetUserInfoByIdRequest *request, struct mansvc_15_0_0__GetUserInfoByIdResponse &response);
// Takes its own member-less 14.0.0 request type.
int mansvc_17_5_0__EnumeratePermissions(struct mansvc_14_0_0__EnumeratePermissionsRequest *request, struct mansvc__EnumeratePermissionsResponse &response);
int mansvc_17_5_0__AddNotificationTemplate(struct mansvc__AddNotificationTemplateRequest *request, struct mansvc__AddNotificationTemplateResponse &response);
int mansvc_17_5_0__ModifyNotificationTemplate(struct mansvc__ModifyNotificationTemplateRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__RemoveNotificationTemplate(struct mansvc__RemoveNotificationTemplateRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__GetNotificationTemplate(struct mansvc__GetNotificationTemplateRequest *request, struct mansvc__GetNotificationTemplateResponse &response);
int mansvc_17_5_0__GetPartnerNotificationTemplate(struct mansvc__GetPartnerNotificationTemplateRequest *request, struct mansvc__GetPartnerNotificationTemplateResponse &response);
int mansvc_17_5_0__EnumerateTemplates(struct mansvc__EnumerateTemplatesRequest *request, struct mansvc__EnumerateTemplatesResponse &response);
// Sends the 15.0.1 rule; the reply's id is typed common__Id.
int mansvc_17_5_0__AddNotificationRule(struct mansvc_15_0_1__AddNotificationRuleRequest *request, struct mansvc__AddNotificationRuleResponse &response);
int mansvc_17_5_0__RemoveNotificationRule(struct mansvc__RemoveNotificationRuleRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__ModifyNotificationRule(struct mansvc_15_0_1__ModifyNotificationRuleRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__GetNotificationRule(struct mansvc__GetNotificationRuleRequest *request, struct mansvc_15_0_1__GetNotificationRuleResponse &response);
int mansvc_17_5_0__EnableNotificationRule(struct mansvc__EnableNotificationRuleRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__GetPartnersRuleAppliedTo(struct mansvc__GetPartnersRuleAppliedToRequest *request, struct mansvc__GetPartnersRuleAppliedToResponse &response);
int mansvc_17_5_0__EnumerateNotificationRules(struct mansvc__EnumerateNotificationRulesRequest *request, struct mansvc_15_0_1__EnumerateNotificationRulesResponse &response);
// Takes the member-less mansvc__EmptyRequest and returns the same reply type as
// EnumerateNotificationRules.
int mansvc_17_5_0__EnumerateActiveNotificationRules(struct mansvc__EmptyRequest *request, struct mansvc_15_0_1__EnumerateNotificationRulesResponse &response);
int mansvc_17_5_0__AddNotificationTransport(struct mansvc__AddNotificationTransportRequest *request, struct mansvc__AddNotificationTransportResponse &response);
int mansvc_17_5_0__RemoveNotificationTransport(struct mansvc__RemoveNotificationTransportRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__ModifyNotificationTransport(struct mansvc__ModifyNotificationTransportRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__GetNotificationTransport(struct mansvc__GetNotificationTransportRequest *request, struct mansvc__GetNotificationTransportResponse &response);
int mansvc_17_5_0__EnumerateNotificationTransports(struct mansvc__EnumerateNotificationTransportsRequest *request, struct mansvc__EnumerateNotificationTransportsResponse &response);
int mansvc_17_5_0__EnumerateAllNotificationTransports(struct mansvc__EmptyRequest *request, struct mansvc__EnumerateAllNotificationTransportsResponse &response);
int mansvc_17_5_0__LookupTransport(struct mansvc__LookupTransportRequest *request, struct mansvc__LookupTransportResponse &response);
int mansvc_17_5_0__AddCustomColumn(struct mansvc__AddCustomColumnRequest *request, struct mansvc__AddCustomColumnResponse &response);
int mansvc_17_5_0__GetCustomColumnInfoById(struct mansvc__GetCustomColumnInfoByIdRequest *request, struct mansvc__GetCustomColumnInfoByIdResponse &response);
int mansvc_17_5_0__ModifyCustomColumn(struct mansvc__ModifyCustomColumnRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__RemoveCustomColumn(struct mansvc__RemoveCustomColumnRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__EnumerateCustomColumns(struct mansvc__EnumerateCustomColumnsRequest *request, struct mansvc__EnumerateCustomColumnsResponse &response);
// The by-name reply requires its list; the by-id reply may leave it out.
int mansvc_17_5_0__GetAccountCustomColumnValues(struct mansvc__GetAccountCustomColumnValuesRequest *request, struct mansvc__GetAccountCustomColumnValuesResponse &response);
int mansvc_17_5_0__GetAccountCustomColumnValuesById(struct mansvc__GetAccountCustomColumnValuesByIdRequest *request, struct mansvc__GetAccountCustomColumnValuesByIdResponse &response);
int mansvc_17_5_0__UpdateAccountCustomColumnValues(struct mansvc__UpdateAccountCustomColumnValuesRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__UpdateAccountCustomColumnValuesById(struct mansvc__UpdateAccountCustomColumnValuesByIdRequest *request, struct mansvc__EmptyResponse &response);
// The 14.2.1 request and the 13.5.0 reply of partner and report pairs.
int mansvc_17_5_0__EnumerateAccountStatisticsReports(struct mansvc_14_2_1__EnumerateAccountStatisticsReportsRequest *request, struct mansvc_13_5_0__EnumerateAccountStatisticsReportsResponse &response);
int mansvc_17_5_0__GetServerInfo(struct mansvc__GetServerInfoRequest *request, struct mansvc__GetServerInfoResponse &response);
int mansvc_17_5_0__GetRootPartnerName(struct mansvc__GetRootPartnerNameRequest *request, struct mansvc__GetRootPartnerNameResponse &response);
int mansvc_17_5_0__GetPartnerUrl(struct mansvc__GetPartnerUrlRequest *request, struct mansvc__GetPartnerUrlResponse &response);
// Returns its own member-less reply type.
int mansvc_17_5_0__SetPartnerUrl(struct mansvc__SetPartnerUrlRequest *request, struct mansvc__SetPartnerUrlResponse &response);
int mansvc_17_5_0__GetPartnerPriceCurrency(struct mansvc__GetPartnerPriceCurrencyRequest *request, struct mansvc__GetPartnerPriceCurrencyResponse &response);
int mansvc_17_5_0__SetPartnerPriceCurrency(struct mansvc__SetPartnerPriceCurrencyRequest *request, struct mansvc__SetPartnerPriceCurrencyResponse &response);
int mansvc_17_5_0__SetEndCustomerPrice(struct mansvc__SetEndCustomerPriceRequest *request, struct mansvc__SetEndCustomerPriceResponse &response);
int mansvc_17_5_0__EnumerateEndCustomerPrices(struct mansvc__EnumerateEndCustomerPricesRequest *request, struct mansvc__EnumerateEndCustomerPricesResponse &response);
int mansvc_17_5_0__EnumeratePartnerUrls(struct mansvc__EnumeratePartnerUrlsRequest *request, struct mansvc__EnumeratePartnerUrlsResponse &response);
// SetPartnerWebBranding below takes and returns the same types.
int mansvc_17_5_0__SetPartnerBranding(struct mansvc__SetPartnerBrandingRequest *request, struct mansvc__SetPartnerBrandingResponse &response);
int mansvc_17_5_0__EnumerateAllowedUpdatePackageVersions(struct mansvc__EnumerateAllowedUpdatePackageVersionsRequest *request, struct mansvc__EnumerateAllowedUpdatePackageVersionsResponse &response);
int mansvc_17_5_0__UpdateStorageNodeMode(struct mansvc__UpdateStorageNodeModeRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__RelocateAccountNode(struct mansvc__RelocateAccountNodeRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__EnumerateJobTypeDescriptors(struct mansvc__EnumerateJobTypeDescriptorsRequest *request, struct mansvc__EnumerateJobTypeDescriptorsResponse &response);
int mansvc_17_5_0__AddRootJob(struct mansvc__AddRootJobRequest *request, struct mansvc__AddRootJobResponse &response);
// Returns a member-less reply of its own type.
int mansvc_17_5_0__ControlJob(struct mansvc__ControlJobRequest *request, struct mansvc__ControlJobResponse &response);
int mansvc_17_5_0__EnumerateJobs(struct mansvc__EnumerateJobsRequest *request, struct mansvc__EnumerateJobsResponse &response);
int mansvc_17_5_0__GetAdvancedPartnerProperties(struct mansvc__GetAdvancedPartnerPropertiesRequest *request, struct mansvc__GetAdvancedPartnerPropertiesResponse &response);
int mansvc_17_5_0__SetAdvancedPartnerProperties(struct mansvc__SetAdvancedPartnerPropertiesRequest *request, struct mansvc__SetAdvancedPartnerPropertiesResponse &response);
// Sends the 13.5.1 request and reads the 14.0.0 records.
int mansvc_17_5_0__EnumerateAuditActions(struct mansvc_13_5_1__EnumerateAuditActionsRequest *request, struct mansvc_14_0_0__EnumerateAuditActionsResponse &response);
int mansvc_17_5_0__GetContactNoteInfo(struct mansvc__GetContactNoteInfoRequest *request, struct mansvc__GetContactNoteInfoResponse &response);
int mansvc_17_5_0__AddContactNote(struct mansvc__AddContactNoteRequest *request, struct mansvc__AddContactNoteResponse &response);
int mansvc_17_5_0__ModifyContactNote(struct mansvc__ModifyContactNoteRequest *request, struct mansvc__ModifyContactNoteResponse &response);
int mansvc_17_5_0__RemoveContactNote(struct mansvc__RemoveContactNoteRequest *request, struct mansvc__RemoveContactNoteResponse &response);
int mansvc_17_5_0__EnumerateContactNotes(struct mansvc__EnumerateContactNotesRequest *request, struct mansvc_13_2_1__EnumerateContactNotesResponse &response);
int mansvc_17_5_0__EnumerateLastContactNotes(struct mansvc__EnumerateLastContactNotesRequest *request, struct mansvc__EnumerateLastContactNotesResponse &response);
int mansvc_17_5_0__SetAccountExpirationTimeToUnlimited(struct mansvc__SetAccountExpirationTimeToUnlimitedRequest *request, struct mansvc__SetAccountExpirationTimeToUnlimitedResponse &response);
// Sends the 15.11.0 request with the partner id beside the properties.
int mansvc_17_5_0__SetExternalPartnerProperties(struct mansvc_15_11_0__SetExternalPartnerPropertiesRequest *request, struct mansvc__EmptyResponse &response);
// The reply's list is optional.
int mansvc_17_5_0__EnumerateExternalPartnerProperties(struct mansvc_15_11_0__EnumerateExternalPartnerPropertiesRequest *request, struct mansvc_15_11_0__EnumerateExternalPartnerPropertiesResponse &response);
int mansvc_17_5_0__EnumeratePartnerStatesByPeriod(struct mansvc_13_2_0__EnumeratePartnerStatesByPeriodRequest *request, struct mansvc_13_2_0__EnumeratePartnerStatesByPeriodResponse &response);
int mansvc_17_5_0__EnumerateRecentAggregatedStatisticsHistory(struct mansvc_13_2_0__EnumerateRecentAggregatedStatisticsHistoryRequest *request, struct mansvc_13_2_0__EnumerateRecentAggregatedStatisticsHistoryResponse &response);
int mansvc_17_5_0__EnumerateTrialActivityIndicators(struct mansvc_13_2_0__EnumerateTrialActivityIndicatorsRequest *request, struct mansvc_13_2_0__EnumerateTrialActivityIndicatorsResponse &response);
int mansvc_17_5_0__GetDownloadLinkVerb(struct mansvc__GetDownloadLinkVerbRequest *request, struct mansvc__GetDownloadLinkVerbResponse &response);
// The 13.2.0 request and the 16.9.0 reply.
int mansvc_17_5_0__EnumeratePartnersAtTime(struct mansvc_13_2_0__EnumeratePartnersAtTimeRequest *request, struct mansvc_16_9_0__EnumeratePartnersAtTimeResponse &response);
int mansvc_17_5_0__EnumerateAdvancedPartnerPropertiesByPartnerIds(struct mansvc_13_2_0__EnumerateAdvancedPartnerPropertiesByPartnerIdsRequest *request, struct mansvc_13_2_0__EnumerateAdvancedPartnerPropertiesByPartnerIdsResponse &response);
// A member-less 13.2.2 request and the 16.9.0 cloud info.
int mansvc_17_5_0__GetCloudInfo(struct mansvc_13_2_2__GetCloudInfoRequest *request, struct mansvc_16_9_0__GetCloudInfoResponse &response);
int mansvc_17_5_0__EnumerateAllContactPersons(struct mansvc_13_5_0__EnumerateAllContactPersonsRequest *request, struct mansvc_13_5_0__EnumerateAllContactPersonsResponse &response);
int mansvc_17_5_0__EnumerateAdvancedPartnerProperties(struct mansvc__EnumerateAdvancedPartnerPropertiesRequest *request, struct mansvc__EnumerateAdvancedPartnerPropertiesResponse &response);
int mansvc_17_5_0__EnumerateUniquePartnerStatesByPeriod(struct mansvc_13_5_0__EnumerateUniquePartnerStatesByPeriodRequest *request, struct mansvc_13_5_0__EnumerateUniquePartnerStatesByPeriodResponse &response);
int mansvc_17_5_0__AddAccountGroup(struct mansvc_13_5_1__AddAccountGroupRequest *request, struct mansvc_13_5_1__AddAccountGroupResponse &response);
int mansvc_17_5_0__ModifyAccountGroup(struct mansvc_13_5_1__ModifyAccountGroupRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__RemoveAccountGroup(struct mansvc_13_5_1__RemoveAccountGroupRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__GetAccountGroup(struct mansvc_13_5_1__GetAccountGroupRequest *request, struct mansvc_13_5_1__GetAccountGroupResponse &response);
int mansvc_17_5_0__EnumerateAccountGroups(struct mansvc_13_5_1__EnumerateAccountGroupsRequest *request, struct mansvc_13_5_1__EnumerateAccountGroupsResponse &response);
// Sends the 15.0.0 query with its selection mode and reads the 16.7.1 statistics.
int mansvc_17_5_0__EnumerateAccountStatistics(struct mansvc_15_0_0__EnumerateAccountStatisticsRequest *request, struct mansvc_16_7_1__EnumerateAccountStatisticsResponse &response);
// Sends the base history request and reads the 16.7.1 statistics.
int mansvc_17_5_0__EnumerateAccountHistoryStatistics(struct mansvc__EnumerateAccountHistoryStatisticsRequest *request, struct mansvc_16_7_1__EnumerateAccountHistoryStatisticsResponse &response);
int mansvc_17_5_0__ResetFeaturesRestrictions(struct mansvc_13_5_0__ResetFeaturesRestrictionsRequest *request, struct mansvc_13_5_0__ResetFeaturesRestrictionsResponse &response);
int mansvc_17_5_0__EnumerateAuditActionOperationTypes(struct mansvc_13_5_1__EnumerateAuditActionOperationTypesRequest *request, struct mansvc_13_5_1__EnumerateAuditActionOperationTypesResponse &response);
int mansvc_17_5_0__EnumerateAuditActionEntityTypes(struct mansvc_13_5_1__EnumerateAuditActionEntityTypesRequest *request, struct mansvc_13_5_1__EnumerateAuditActionEntityTypesResponse &response);
int mansvc_17_5_0__EnumerateAuditActionResultTypes(struct mansvc_13_5_1__EnumerateAuditActionResultTypesRequest *request, struct mansvc_13_5_1__EnumerateAuditActionResultTypesResponse &response);
int mansvc_17_5_0__GetFennickPartnerExtendedLicense(struct mansvc_13_5_2__GetFennickPartnerExtendedLicenseRequest *request, struct mansvc_13_5_2__GetFennickPartnerExtendedLicenseResponse &response);
int mansvc_17_5_0__GetFennickPartnerLicense(struct mansvc_13_5_2__GetFennickPartnerLicenseRequest *request, struct mansvc_13_5_2__GetFennickPartnerLicenseResponse &response);
int mansvc_17_5_0__SetPartnerWebBranding(struct mansvc__SetPartnerBrandingRequest *request, struct mansvc__SetPartnerBrandingResponse &response);
// GetPartnerWebBranding below takes and returns the same types.
int mansvc_17_5_0__GetPartnerBranding(struct mansvc_14_0_0__GetPartnerBrandingRequest *request, struct mansvc_14_0_0__GetPartnerBrandingResponse &response);
int mansvc_17_5_0__GetPartnerWebBranding(struct mansvc_14_0_0__GetPartnerBrandingRequest *request, struct mansvc_14_0_0__GetPartnerBrandingResponse &response);
int mansvc_17_5_0__EnumerateRemoteInstallationLocations(struct mansvc_14_0_0__EnumerateRemoteInstallationLocationsRequest *request, struct mansvc_14_0_0__EnumerateRemoteInstallationLocationsResponse &response);
int mansvc_17_5_0__EnumeratePartnerRangeAggregatedStatisticsHistory(struct mansvc_14_0_0__EnumeratePartnerRangeAggregatedStatisticsHistoryRequest *request, struct mansvc_14_0_0__EnumeratePartnerRangeAggregatedStatisticsHistoryResponse &response);
int mansvc_17_5_0__ReportPartnerStatistics(struct mansvc_14_0_0__ReportPartnerStatisticsRequest *request, struct mansvc_14_0_0__ReportPartnerStatisticsResponse &response);
// The reply's content is one Blob.
int mansvc_17_5_0__GetPartnerDetalizationData(struct mansvc_15_0_1__GetPartnerDetalizationDataRequest *request, struct mansvc_15_0_1__GetPartnerDetalizationDataResponse &response);
int mansvc_17_5_0__RegisterEmail(struct mansvc_15_7_0__RegisterEmailRequest *request, struct mansvc__EmptyResponse &response);
int mansvc_17_5_0__UnregisterEmail(struct mansvc_15_7_0__UnregisterEmailRequest *request, struct mansvc__EmptyResponse &response);
// One partner in, one pair of login times out.
int mansvc_17_5_0__GetPartnerUsersLoginTimes(struct mansvc_15_11_0__GetPartnerUsersLoginTimesRequest *request, struct mansvc_15_11_0__GetPartnerUsersLoginTimesResponse &response);
int mansvc_17_5_0__RegisterExternalPartnerProperty(struct mansvc_15_11_0__RegisterExternalPartnerPropertyRequest *request, struct mansvc__EmptyResponse &response);
// Sends the 15.12.0 request and reads the 16.9.0 list.
int mansvc_17_5_0__EnumerateRemovedPartners(struct mansvc_15_12_0__EnumerateRemovedPartnersRequest *request, struct mansvc_16_9_0__EnumerateRemovedPartnersResponse &response);
// A set of partners in, a list declared with at least one item out.
int mansvc_17_5_0__EnumeratePartnerUsersLoginTimes(struct mansvc_16_3_0__EnumeratePartnerUsersLoginTimesRequest *request, struct mansvc_16_3_0__EnumeratePartnerUsersLoginTimesResponse &response);
int mansvc_17_5_0__GetAutoLoginUrl(struct mansvc_16_7_1__GetAutoLoginUrlRequest *request, struct mansvc_16_7_1__GetAutoLoginUrlResponse &response);
// The reply returns the new node's id.
int mansvc_17_5_0__AddAccountNode(struct mansvc_17_5_0__AddAccountNodeRequest *request, struct mansvc_17_5_0__AddAccountNodeResponse &response);
int mansvc_17_5_0__RemoveAccountNode(struct mansvc_17_5_0__RemoveAccountNodeRequest *request, struct mansvc__EmptyResponse &response);
// The reply holds the 15.7.0 node.
int mansvc_17_5_0__GetStorageNodeInfo(struct mansvc_17_5_0__GetStorageNodeInfoRequest *request, struct mansvc_17_5_0__GetStorageNodeInfoResponse &response);

// Reporting-service operations, in slot order.
int repsvc__SendAccountCommand(struct repsvc__SendAccountCommandRequest *sendAccountCommandRequest, struct repsvc__SendAccountCommandResponse &response);
// The reporting operations carry no dated prefix; their actions, declared above, join the repsvc
// namespace and the operation's name.
int repsvc__EnumerateAccountBackupFiles(struct repsvc__EnumerateAccountBackupFilesRequest *enumerateAccountBackupFilesRequest, struct repsvc__EnumerateAccountBackupFilesResponse &response);
// The reply's removedFiles and operationResult are both required.
int repsvc__EnumerateAccountRemovedBackupFiles(struct repsvc__EnumerateAccountRemovedBackupFilesRequest *EnumerateAccountRemovedBackupFilesRequest, struct repsvc__EnumerateAccountRemovedBackupFilesResponse &response);
// The reply's errors list is optional.
int repsvc__EnumerateAccountSessionErrors(struct repsvc__EnumerateAccountSessionErrorsRequest *enumerateAccountSessionErrorsRequest, struct repsvc__EnumerateAccountSessionErrorsResponse &response);
// The reply's sessions list is optional.
int repsvc__EnumerateAccountSessions(struct repsvc__EnumerateAccountSessionsRequest *enumerateAccountSessionsRequest, struct repsvc__EnumerateAccountSessionsResponse &response);
// The reply's audit vector is optional, operationResult required.
int repsvc__EnumerateAccountAudit(struct repsvc__EnumerateAccountAuditRequest *enumerateAccountAuditRequest, struct repsvc__EnumerateAccountAuditResponse &response);
