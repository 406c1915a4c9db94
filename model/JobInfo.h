#pragma once

#include <cstdint>
#include <string>

#include "model/RecordBasics.h"

// The kind of a cloud job; the names are also its texts.
namespace JobType {
enum Enum : int32_t {
    Undefined = 0,
    ConsolidateStorageNodeData = 1,
    ConsolidateAccountData = 2,
    DeleteAccount = 3,
    CopyAccountData = 4,
    DeleteAccountData = 5,
    ControlAccountData = 6,
    CheckCabinetConsistency = 7,
    RelocateAccountNode = 8,
    ControlAccountNode = 9,
    ChangeStorageNodeCredentials = 10,
    ChangeCredentialsOnStorageNode = 11,
    ChangeCredentialsInDatabase = 12,
    UninstallAccount = 13,
    SendAccountCommand = 14,
    MoveAccountData = 15,
    ConsolidateAccountDataFromNodes = 16,
    AssignDeviceToHomeNode = 17,
    MovePartnerData = 18,
    MoveAllAccountData = 19,
    MoveAccountDataFromNodes = 20,
    ReserveStorageOnAccountNode = 21,
    DecommissionStorageNode = 22,
    PrepareDecommissionStorageNode = 23,
};

// Both throw SpecificException<105> outside the 23 job types.
std::string ToString(Enum type);
Enum FromString(const std::string& text);
}  // namespace JobType

namespace JobState {
enum Enum : int32_t {
    Undefined = 0,
    Initial = 1,
    Approved = 2,
    TakenForExecution = 3,
    InProgress = 4,
    Completed = 5,
    Failed = 6,
    WaitingForChildren = 7,
    WaitingForReview = 8,
    ToBeCancelled = 9,
    Cancelling = 10,
    Cancelled = 11,
};

// Throws SpecificException<105> for any text but the eleven state names.
Enum FromString(const std::string& text);
}  // namespace JobState

// The action of a job control request.
namespace JobControlAction {
enum Enum : int32_t { Undefined = 0, Approve = 1, Cancel = 2, Restart = 3, Finalize = 4, Close = 5 };
}  // namespace JobControlAction

// The fixed executor kind and policies of a job type. Executor types 1 and 2
// and the policy values are used only as numbers.
struct JobMeta {
    // Throws SpecificException<105> outside the 23 job types.
    explicit JobMeta(JobType::Enum type);

    static int32_t GetExecutorType(JobType::Enum type);
    static int32_t GetApprovalPolicy(JobType::Enum type);
    static int32_t GetDispatchPolicy(JobType::Enum type);
    static int32_t GetCompletionPolicy(JobType::Enum type);

    int32_t ExecutorType;
    int32_t ApprovalPolicy;
    int32_t DispatchPolicy;
    int32_t CompletionPolicy;

    friend bool operator==(const JobMeta&, const JobMeta&) = default;
};

// Where a job belongs in its tree.
struct JobDescriptor {
    OptionalValue<int32_t> RootJobId;
    OptionalValue<int32_t> ParentJobId;
    OptionalValue<int32_t> PartnerId;
    OptionalValue<int32_t> InitiatorUserId;
    OptionalValue<int32_t> ExecutorId;
    OptionalValue<int32_t> Ordinal;

    friend bool operator==(const JobDescriptor&, const JobDescriptor&) = default;
};

struct JobSpecification {
    OptionalValue<JobType::Enum> Type;
    // The job's parameters as the management service defines them.
    OptionalValue<std::string> Parameters;
    OptionalValue<UnixTime> StartAtTime;

    friend bool operator==(const JobSpecification&, const JobSpecification&) = default;
};

struct JobTimesInfo {
    OptionalValue<UnixTime> CreationTime;
    OptionalValue<UnixTime> FinalizationTime;
    OptionalValue<UnixTime> ExecutionStartTime;
    OptionalValue<UnixTime> LastExecutionActivityTime;

    friend bool operator==(const JobTimesInfo&, const JobTimesInfo&) = default;
};

struct JobExecutionInfo {
    OptionalValue<int32_t> Percent;
    OptionalValue<std::string> Message;
    OptionalValue<int32_t> FinalizationCode;

    friend bool operator==(const JobExecutionInfo&, const JobExecutionInfo&) = default;
};

// A cloud job.
struct JobInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<JobState::Enum> State;
    OptionalValue<bool> IsFinished;
    JobDescriptor Descriptor;
    JobSpecification Specification;
    JobTimesInfo TimesInfo;
    JobExecutionInfo ExecutionInfo;

    friend bool operator==(const JobInfo&, const JobInfo&) = default;
};
