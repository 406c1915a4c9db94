/*
 * Maps job records to and from the service's JSON. A job from a reply is assembled by
 * JobInfoJson::Read, which fills the top-level fields and passes each of the four nested objects
 * to the reader for that part. Only the specification and the control action have writers; the
 * descriptor, times and execution parts are read-only. Enum fields cross the wire as names from
 * the three tables here, and times go through the signed-time helpers.
 */
#include "service/serialization/JobJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/OptionalFormMembers.h"

using namespace JsonSerialization;

// Both the Read and the Write of a specification use these names, so renaming a row changes what
// is sent as well as what is accepted.
const EnumNameMap& JobTypeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "ConsolidateStorageNodeData"},
                                       {2, "ConsolidateAccountData"},
                                       {3, "DeleteAccount"},
                                       {4, "CopyAccountData"},
                                       {5, "DeleteAccountData"},
                                       {6, "ControlAccountData"},
                                       {7, "CheckCabinetConsistency"},
                                       {8, "RelocateAccountNode"},
                                       {9, "ControlAccountNode"},
                                       {10, "ChangeStorageNodeCredentials"},
                                       {11, "ChangeCredentialsOnStorageNode"},
                                       {12, "ChangeCredentialsInDatabase"},
                                       {13, "UninstallAccount"},
                                       {14, "SendAccountCommand"},
                                       {15, "MoveAccountData"},
                                       {16, "ConsolidateAccountDataFromNodes"},
                                       {17, "AssignDeviceToHomeNode"},
                                       {18, "MovePartnerData"},
                                       {19, "MoveAllAccountData"},
                                       {20, "MoveAccountDataFromNodes"},
                                       {21, "ReserveStorageOnAccountNode"},
                                       {22, "DecommissionStorageNode"},
                                       {23, "PrepareDecommissionStorageNode"},
                                       {24, "Count"}});
    return names;
}

// JobInfoJson::Read uses these names to turn "State" into JobInfo.State.
const EnumNameMap& JobStateNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Initial"},
                                       {2, "Approved"},
                                       {3, "TakenForExecution"},
                                       {4, "InProgress"},
                                       {5, "Completed"},
                                       {6, "Failed"},
                                       {7, "WaitingForChildren"},
                                       {8, "WaitingForReview"},
                                       {9, "ToBeCancelled"},
                                       {10, "Cancelling"},
                                       {11, "Cancelled"},
                                       {12, "Count"}});
    return names;
}

// Only WriteJobControlAction uses this table; nothing in this file reads an action back.
const EnumNameMap& JobControlActionNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Approve"},
                                       {2, "Cancel"},
                                       {3, "Restart"},
                                       {4, "Finalize"},
                                       {5, "Close"},
                                       {6, "Count"}});
    return names;
}

namespace JobInfoJson {

// Top-level values go through the optional helpers, matching the optional fields of the model. The
// nested objects reach their readers only through ReadMemberWith, each with a lambda that names
// the field to fill.
void Read(const Json::Value& json, JobInfo& job) {
    ReadOptionalMember(json, "Id", job.Id);
    ReadOptionalEnumMember(json, "State", JobStateNames(), job.State);
    ReadOptionalMember(json, "IsFinished", job.IsFinished);
    ReadMemberWith(json, "Descriptor",
                   [&](const Json::Value& member) { JobDescriptorJson::Read(member, job.Descriptor); });
    ReadMemberWith(json, "Specification",
                   [&](const Json::Value& member) { JobSpecificationJson::Read(member, job.Specification); });
    ReadMemberWith(json, "TimesInfo",
                   [&](const Json::Value& member) { JobTimesInfoJson::Read(member, job.TimesInfo); });
    ReadMemberWith(json, "ExecutionInfo",
                   [&](const Json::Value& member) { JobExecutionInfoJson::Read(member, job.ExecutionInfo); });
}

}  // namespace JobInfoJson

namespace JobDescriptorJson {

// All six members, five ids and Ordinal, are optional and read independently. Nothing here checks
// that RootJobId and ParentJobId agree with each other.
void Read(const Json::Value& json, JobDescriptor& descriptor) {
    ReadOptionalMember(json, "RootJobId", descriptor.RootJobId);
    ReadOptionalMember(json, "ParentJobId", descriptor.ParentJobId);
    ReadOptionalMember(json, "PartnerId", descriptor.PartnerId);
    ReadOptionalMember(json, "InitiatorUserId", descriptor.InitiatorUserId);
    ReadOptionalMember(json, "ExecutorId", descriptor.ExecutorId);
    ReadOptionalMember(json, "Ordinal", descriptor.Ordinal);
}

}  // namespace JobDescriptorJson

namespace JobSpecificationJson {

// StartAtTime uses the same signed-time helper as the job's times, and Write below uses its
// signed-time counterpart for the same key.
void Read(const Json::Value& json, JobSpecification& jobSpecification) {
    ReadOptionalEnumMember(json, "Type", JobTypeNames(), jobSpecification.Type);
    ReadOptionalMember(json, "Parameters", jobSpecification.Parameters);
    ReadOptionalSignedTimeMember(json, "StartAtTime", jobSpecification.StartAtTime);
}

// Mirrors Read key for key and in the same order, with the optional writers in place of the
// readers.
void Write(const JobSpecification& jobSpecification, Json::Value& json) {
    WriteOptionalEnumMember(jobSpecification.Type, "Type", JobTypeNames(), json);
    WriteOptionalMember(jobSpecification.Parameters, "Parameters", json);
    WriteOptionalSignedTimeMember(jobSpecification.StartAtTime, "StartAtTime", json);
}

}  // namespace JobSpecificationJson

namespace JobTimesInfoJson {

// Each of the four times is read on its own, so any subset of them may be present in a reply.
void Read(const Json::Value& json, JobTimesInfo& times) {
    ReadOptionalSignedTimeMember(json, "CreationTime", times.CreationTime);
    ReadOptionalSignedTimeMember(json, "FinalizationTime", times.FinalizationTime);
    ReadOptionalSignedTimeMember(json, "ExecutionStartTime", times.ExecutionStartTime);
    ReadOptionalSignedTimeMember(json, "LastExecutionActivityTime", times.LastExecutionActivityTime);
}

}  // namespace JobTimesInfoJson

namespace JobExecutionInfoJson {

// Percent is taken as sent, with no range check here.
void Read(const Json::Value& json, JobExecutionInfo& execution) {
    ReadOptionalMember(json, "Percent", execution.Percent);
    ReadOptionalMember(json, "Message", execution.Message);
    ReadOptionalMember(json, "FinalizationCode", execution.FinalizationCode);
}

}  // namespace JobExecutionInfoJson

namespace JsonSerialization {

// WriteEnum is given json itself, not a member key, so the name becomes the whole value.
void WriteJobControlAction(JobControlAction::Enum action, Json::Value& json) {
    WriteEnum(action, JobControlActionNames(), json);
}

}  // namespace JsonSerialization
