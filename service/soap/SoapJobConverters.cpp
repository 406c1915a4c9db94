/*
 * Maps a storage-service job record from its wire form into JobInfo, and a job specification back
 * into wire form. Every wire member read here is a pointer that may be null. A null member leaves
 * the matching optional unset, so an absent value stays absent and is never turned into zero.
 * Out-of-range enum values and time handling are left to EnumFromSoap and SoapTimeOrZero.
 */
#include "service/soap/SoapJobConverters.h"

#include "service/soap/SoapClientContext.h"
#include "service/soap/SoapValueHelpers.h"

namespace {

// Passed to EnumFromSoap as the last accepted value of each enum; a member added after Cancelled
// or after PrepareDecommissionStorageNode needs these bounds moved with it.
constexpr int32_t kLastJobState = JobState::Cancelled;
constexpr int32_t kLastJobType = JobType::PrepareDecommissionStorageNode;

void JobTimeFromSoap(OptionalValue<UnixTime>& time, const common__DateTime* wire) {
    if (wire != nullptr) time = SoapTimeOrZero(static_cast<int64_t>(*wire));
}

// Used for every numeric wire field, not just ids (percent, finalization code, ordinal): the
// pointee is cast to int32_t and stored.
template <typename Wire>
void JobIdFromSoap(OptionalValue<int32_t>& id, const Wire* wire) {
    if (wire != nullptr) id = static_cast<int32_t>(*wire);
}

}  // namespace

JobInfo JobInfoFromSoap(const storsvc__JobInfo& wire) {
    JobInfo job;
    JobIdFromSoap(job.Id, wire.id);
    if (wire.state != nullptr) job.State = EnumFromSoap(wire.state, &JobState::FromString, kLastJobState);
    // "Finished" is the only flag the service knows.
    job.IsFinished = wire.flags != nullptr && wire.flags->string.count(storsvc__JobFlag__Finished) != 0;
    JobIdFromSoap(job.Descriptor.RootJobId, wire.rootJobId);
    JobIdFromSoap(job.Descriptor.ParentJobId, wire.parentJobId);
    JobIdFromSoap(job.Descriptor.PartnerId, wire.partnerId);
    JobIdFromSoap(job.Descriptor.InitiatorUserId, wire.initiatorUserId);
    JobIdFromSoap(job.Descriptor.ExecutorId, wire.executorId);
    JobIdFromSoap(job.Descriptor.Ordinal, wire.ordinal);
    // Type, parameters and start time sit inside the optional specification; without it all three
    // stay unset.
    if (wire.specification != nullptr) {
        const storsvc__JobSpecification& jobSpecification = *wire.specification;
        if (jobSpecification.type != nullptr) {
            job.Specification.Type = EnumFromSoap(jobSpecification.type, &JobType::FromString, kLastJobType);
        }
        OptionalTextFromSoap(job.Specification.Parameters, jobSpecification.parameters);
        JobTimeFromSoap(job.Specification.StartAtTime, jobSpecification.startAtTime);
    }
    JobTimeFromSoap(job.TimesInfo.CreationTime, wire.creationTime);
    JobTimeFromSoap(job.TimesInfo.FinalizationTime, wire.finalizationTime);
    JobTimeFromSoap(job.TimesInfo.ExecutionStartTime, wire.executionStartTime);
    JobTimeFromSoap(job.TimesInfo.LastExecutionActivityTime, wire.lastExecutionActivityTime);
    if (wire.executionInfo != nullptr) {
        JobIdFromSoap(job.ExecutionInfo.Percent, wire.executionInfo->percent);
        JobIdFromSoap(job.ExecutionInfo.FinalizationCode, wire.executionInfo->finalizationCode);
        OptionalTextFromSoap(job.ExecutionInfo.Message, wire.executionInfo->message);
    }
    return job;
}

// Fills only the members that are present, so the rest stay as the default-constructed wire record
// has them. The text and the time it points at are created by calls on context, so the record
// depends on memory that context hands out.
storsvc__JobSpecification JobSpecificationToSoap(const JobSpecification& jobSpecification, struct soap* context) {
    storsvc__JobSpecification wire;
    if (jobSpecification.Type.IsPresent()) {
        wire.type = SoapClientContext::NewSoapText(context, JobType::ToString(jobSpecification.Type.Value()));
    }
    if (jobSpecification.Parameters.IsPresent()) {
        wire.parameters = SoapClientContext::NewSoapText(context, jobSpecification.Parameters.Value());
    }
    if (jobSpecification.StartAtTime.IsPresent()) {
        wire.startAtTime = NewSoapValue<common__DateTime>(context, jobSpecification.StartAtTime.Value().Seconds());
    }
    return wire;
}
