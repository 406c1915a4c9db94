#include "model/JobInfo.h"

#include <array>

#include "model/EnumText.h"

namespace {

struct JobTypeRow {
    JobType::Enum type;
    const char* name;
    int32_t executorType;
    int32_t approvalPolicy;
    int32_t dispatchPolicy;
    int32_t completionPolicy;
};

constexpr std::array<JobTypeRow, 23> kJobTypes{{
    {JobType::ConsolidateStorageNodeData, "ConsolidateStorageNodeData", 1, 0, 0, 0},
    {JobType::ConsolidateAccountData, "ConsolidateAccountData", 1, 0, 0, 0},
    {JobType::DeleteAccount, "DeleteAccount", 1, 0, 0, 0},
    {JobType::CopyAccountData, "CopyAccountData", 2, 0, 1, 0},
    {JobType::DeleteAccountData, "DeleteAccountData", 2, 0, 1, 0},
    {JobType::ControlAccountData, "ControlAccountData", 2, 0, 1, 0},
    {JobType::CheckCabinetConsistency, "CheckCabinetConsistency", 2, 0, 1, 0},
    {JobType::RelocateAccountNode, "RelocateAccountNode", 1, 0, 1, 0},
    {JobType::ControlAccountNode, "ControlAccountNode", 1, 0, 1, 0},
    {JobType::ChangeStorageNodeCredentials, "ChangeStorageNodeCredentials", 1, 0, 0, 0},
    {JobType::ChangeCredentialsOnStorageNode, "ChangeCredentialsOnStorageNode", 2, 0, 1, 0},
    {JobType::ChangeCredentialsInDatabase, "ChangeCredentialsInDatabase", 1, 0, 1, 0},
    {JobType::UninstallAccount, "UninstallAccount", 2, 0, 1, 0},
    {JobType::SendAccountCommand, "SendAccountCommand", 2, 0, 1, 0},
    {JobType::MoveAccountData, "MoveAccountData", 1, 0, 0, 0},
    {JobType::ConsolidateAccountDataFromNodes, "ConsolidateAccountDataFromNodes", 1, 0, 0, 0},
    {JobType::AssignDeviceToHomeNode, "AssignDeviceToHomeNode", 1, 0, 1, 0},
    {JobType::MovePartnerData, "MovePartnerData", 1, 0, 0, 0},
    {JobType::MoveAllAccountData, "MoveAllAccountData", 1, 0, 0, 0},
    {JobType::MoveAccountDataFromNodes, "MoveAccountDataFromNodes", 1, 0, 0, 0},
    {JobType::ReserveStorageOnAccountNode, "ReserveStorageOnAccountNode", 2, 0, 1, 0},
    {JobType::DecommissionStorageNode, "DecommissionStorageNode", 2, 0, 1, 0},
    {JobType::PrepareDecommissionStorageNode, "PrepareDecommissionStorageNode", 1, 0, 0, 0},
}};

// The row of a job type; throws with `function` in the message outside 1 to 23.
const JobTypeRow& RowOf(JobType::Enum type, const char* function) {
    const int32_t value = type;
    if (value < 1 || value > static_cast<int32_t>(kJobTypes.size())) {
        ThrowSpecificException105(MessageStream() << function << ": invalid JobType::Enum value");
    }
    return kJobTypes[static_cast<std::size_t>(value - 1)];
}

const EnumText<JobType::Enum>& JobTypeText() {
    static const EnumText<JobType::Enum> table = [] {
        std::vector<EnumTextEntry<JobType::Enum>> entries;
        for (const JobTypeRow& row : kJobTypes) {
            entries.push_back({row.type, row.name});
        }
        return EnumText<JobType::Enum>(entries);
    }();
    return table;
}

const EnumText<JobState::Enum>& JobStateText() {
    static const EnumText<JobState::Enum> table{
        {JobState::Initial, "Initial"},
        {JobState::Approved, "Approved"},
        {JobState::TakenForExecution, "TakenForExecution"},
        {JobState::InProgress, "InProgress"},
        {JobState::Completed, "Completed"},
        {JobState::Failed, "Failed"},
        {JobState::WaitingForChildren, "WaitingForChildren"},
        {JobState::WaitingForReview, "WaitingForReview"},
        {JobState::ToBeCancelled, "ToBeCancelled"},
        {JobState::Cancelling, "Cancelling"},
        {JobState::Cancelled, "Cancelled"},
    };
    return table;
}

}  // namespace

std::string JobType::ToString(Enum type) {
    return RowOf(type, "JobType::ToString").name;
}

JobType::Enum JobType::FromString(const std::string& text) {
    return JobTypeText().FromTextOrThrow(
        text, "JobType::FromString: invalid JobType string value \"", "\"");
}

JobState::Enum JobState::FromString(const std::string& text) {
    return JobStateText().FromTextOrThrow(
        text, "JobState::FromString: Invalid JobState string value \"", "\"");
}

JobMeta::JobMeta(JobType::Enum type)
    : ExecutorType(GetExecutorType(type)),
      ApprovalPolicy(GetApprovalPolicy(type)),
      DispatchPolicy(GetDispatchPolicy(type)),
      CompletionPolicy(GetCompletionPolicy(type)) {}

int32_t JobMeta::GetExecutorType(JobType::Enum type) {
    return RowOf(type, "JobMeta::GetExecutorType").executorType;
}

int32_t JobMeta::GetApprovalPolicy(JobType::Enum type) {
    return RowOf(type, "JobMeta::GetApprovalPolicy").approvalPolicy;
}

int32_t JobMeta::GetDispatchPolicy(JobType::Enum type) {
    return RowOf(type, "JobMeta::GetDispatchPolicy").dispatchPolicy;
}

int32_t JobMeta::GetCompletionPolicy(JobType::Enum type) {
    return RowOf(type, "JobMeta::GetCompletionPolicy").completionPolicy;
}
