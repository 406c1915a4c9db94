#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/util/StorageNodeEndpoint.h"
#include "model/AccountInfo.h"
#include "model/DataSource.h"
#include "model/PartnerEnumerations.h"
#include "model/PartnerInfo.h"
#include "model/RecordBasics.h"
#include "model/StatisticsValues.h"
#include "model/StorageNodeInfo.h"

// Records that the management session passes to and from the service and
// that have no home of their own elsewhere in the model.

// How an account statistics report is written; numbers as the service's.
namespace AccountStatisticsReportFormat {
enum Enum : int32_t { Undefined = 0, Ascii = 1, Csv = 2, Html = 3, OfficeOpenXml = 4, Pdf = 5, Xml = 6, Count = 7 };
}  // namespace AccountStatisticsReportFormat

namespace AccountStatisticsReportGranularity {
enum Enum : int32_t { Undefined = 0, SingleReportPerPartner = 1, AllReportsTogether = 2, Count = 3 };
}  // namespace AccountStatisticsReportGranularity

namespace AccountStatisticsReportSizeFormat {
enum Enum : int32_t { Undefined = 0, HumanReadable = 1, InBytes = 2, InGigabytes = 3, Count = 4 };
}  // namespace AccountStatisticsReportSizeFormat

// Which partners below a parent a listing covers.
namespace PartnerDepth {
enum Enum : int32_t { Undefined = 0, FullyRecursive = 1, ImmediateChildrenOnly = 2, Count = 3 };
}  // namespace PartnerDepth

namespace ContactType {
enum Enum : int32_t { Undefined = 0, Phone = 1, Email = 2, PersonalContact = 3, InstantMessenger = 4, Count = 5 };
}  // namespace ContactType

namespace PlanningStatus {
enum Enum : int32_t { Undefined = 0, Planned = 1, Done = 2, Count = 3 };
}  // namespace PlanningStatus

namespace ArchiveType {
enum Enum : int32_t { Undefined = 0, Zip = 1, Count = 2 };
}  // namespace ArchiveType

// One report of a partner's account statistics; the content is decoded.
struct AccountStatisticsReportInfo {
    int32_t Format = 0;
    std::string Content;

    friend bool operator==(const AccountStatisticsReportInfo&, const AccountStatisticsReportInfo&) = default;
};

// One partner's report with the partner it belongs to.
struct PartnerAccountStatisticsReportPair {
    PartnerInfo Partner;
    AccountStatisticsReportInfo Report;
};

struct AggregatedStatisticsHistoryQuery {
    int32_t PartnerId = 0;
    UnixTime From;
    UnixTime To;
    std::vector<int32_t> Aggregates;

    friend bool operator==(const AggregatedStatisticsHistoryQuery&,
                           const AggregatedStatisticsHistoryQuery&) = default;
};

struct RecentAggregatedStatisticsHistoryQuery {
    std::vector<int32_t> Partners;
    std::vector<int32_t> Aggregates;

    friend bool operator==(const RecentAggregatedStatisticsHistoryQuery&,
                           const RecentAggregatedStatisticsHistoryQuery&) = default;
};

struct PartnerRangeAggregatedStatisticsHistoryQuery {
    std::vector<int32_t> Partners;
    UnixTime From;
    UnixTime To;
    std::vector<int32_t> Aggregates;

    friend bool operator==(const PartnerRangeAggregatedStatisticsHistoryQuery&,
                           const PartnerRangeAggregatedStatisticsHistoryQuery&) = default;
};

// The latest point of one aggregate of one partner.
struct RecentAggregatedStatisticsHistoryInfo {
    int32_t PartnerId = 0;
    int32_t AggregateId = 0;
    UnixTime Timestamp;
    int64_t DataPoint = 0;

    friend bool operator==(const RecentAggregatedStatisticsHistoryInfo&,
                           const RecentAggregatedStatisticsHistoryInfo&) = default;
};

// How actively a partner in trial uses the service; the two sizes are bytes.
struct TrialActivityIndicators {
    int32_t PartnerId = 0;
    UnixTime FirstClientInstallDate;
    UnixTime SecondClientInstallDate;
    UnixTime LastClientInstallDate;
    int64_t MaxServers = 0;
    int64_t MaxWorkstations = 0;
    int64_t MaxClients = 0;
    double MaxUsedStorage = 0;
    double MaxSelectedSize = 0;

    friend bool operator==(const TrialActivityIndicators&, const TrialActivityIndicators&) = default;
};

struct StorageStatisticsInfo {
    int32_t LocationId = 0;
    int32_t TotalStorageNodeCount = 0;
    int32_t OnlineStorageNodeCount = 0;
    int64_t TotalStorageInMb = 0;
    int64_t UsedStorageInMb = 0;
    int64_t TotalOnlineStorageInMb = 0;
    int64_t UsedOnlineStorageInMb = 0;

    friend bool operator==(const StorageStatisticsInfo&, const StorageStatisticsInfo&) = default;
};

// The storage nodes that hold one account.
struct AccountStorageNodeInfo {
    OptionalValue<int32_t> AccountId;
    OptionalValue<int32_t> CurrentStorageNodeId;
    std::vector<StorageNodeInfo> StorageNodes;

    friend bool operator==(const AccountStorageNodeInfo&, const AccountStorageNodeInfo&) = default;
};

// Where a storage node takes its updates from, and the highest version allowed.
struct StorageNodeUpdateInfo {
    StorageNodeEndpoint UpdateEndpoint;
    std::string MaxAllowedVersion;
};

struct ModifyAccountsBatchResult {
    std::set<int32_t> SucceededAccounts;
    std::set<int32_t> FailedAccounts;

    friend bool operator==(const ModifyAccountsBatchResult&, const ModifyAccountsBatchResult&) = default;
};

// A branding archive; the content is raw bytes.
struct ArchiveInfo {
    ArchiveType::Enum Type = ArchiveType::Undefined;
    std::string Content;

    friend bool operator==(const ArchiveInfo&, const ArchiveInfo&) = default;
};

struct ContactNoteInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<int32_t> PartnerId;
    OptionalValue<int32_t> UserId;
    OptionalValue<UnixTime> DateTime;
    OptionalValue<int32_t> ContactPersonId;
    OptionalValue<ContactType::Enum> TypeOfContact;
    OptionalValue<std::string> Details;
    OptionalValue<PlanningStatus::Enum> StatusOfPlanning;

    friend bool operator==(const ContactNoteInfo&, const ContactNoteInfo&) = default;
};

struct DetailedContactNoteInfo {
    ContactNoteInfo Note;
    std::string AuthorUserName;
    int32_t AuthorPartnerId = 0;
    std::string AuthorPartnerName;

    friend bool operator==(const DetailedContactNoteInfo&, const DetailedContactNoteInfo&) = default;
};

// The last contact note of each partner.
using LastContactNotes = std::map<int32_t, ContactNoteInfo>;

struct UserRoleInfo {
    int32_t Id = 0;
    std::string Name;

    friend bool operator==(const UserRoleInfo&, const UserRoleInfo&) = default;
};

using PartnerStateSet = EnumBitSet<PartnerState::Enum, PartnerState::Count>;
using PartnerLevelSet = EnumBitSet<PartnerLevel::Enum, PartnerLevel::Count>;

// Narrows a partner tree: states, patterns, levels and the order of children.
struct PartnerFilter {
    OptionalValue<PartnerStateSet> States;
    OptionalValue<std::string> NamePattern;
    OptionalValue<std::string> ExternalCodePattern;
    OptionalValue<PartnerLevelSet> Levels;
    // The service's partner sort order, as its number.
    OptionalValue<int32_t> SortOrder;

    friend bool operator==(const PartnerFilter&, const PartnerFilter&) = default;
};

// A window of a listing: the first element and how many.
struct ListRange {
    int32_t Offset = 0;
    int32_t Size = 0;

    friend bool operator==(const ListRange&, const ListRange&) = default;
};

// A partner as it was, with the time of that state when known.
struct PartnerHistoryEntry {
    PartnerInfo Partner;
    OptionalValue<UnixTime> Timestamp;
};

// A property name to register, with its key.
struct RegisterPartnerProperty {
    std::string Name;
    std::string Key;

    friend bool operator==(const RegisterPartnerProperty&, const RegisterPartnerProperty&) = default;
};

struct PartnerProperty {
    std::string Name;
    std::string Value;

    friend bool operator==(const PartnerProperty&, const PartnerProperty&) = default;
};

// Heads the common statistics of an installation.
struct CommonStatisticsEntry {
    UnixTime Timestamp;
    int32_t PartnerId = 0;
    AccountFlagSet Flags;
};

// Heads the backup or restore statistics of the data sources.
struct PluginStatisticsEntry {
    UnixTime Timestamp;
    int32_t PartnerId = 0;
};

using PluginStatisticsMap = std::map<DataSource::Enum, StatisticsValues>;
