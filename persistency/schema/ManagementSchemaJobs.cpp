#include "model/JobInfo.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/schema/TableDeclaration.h"

// The cloud jobs. A job is stored member by member and any member may be
// unset, so every column but the key may hold NULL. Times are whole seconds
// in 64-bit integers. The indexes serve the lookups of the job persistency:
// children of a parent, the unfinished jobs in tree order and the
// unfinished jobs of one executor in one state.
void DeclareJobTables(SchemaDefinition& schema) {
    DeclareEnumeration(schema, "JobState",
                       {{"Undefined", JobState::Undefined},
                        {"Initial", JobState::Initial},
                        {"Approved", JobState::Approved},
                        {"TakenForExecution", JobState::TakenForExecution},
                        {"InProgress", JobState::InProgress},
                        {"Completed", JobState::Completed},
                        {"Failed", JobState::Failed},
                        {"WaitingForChildren", JobState::WaitingForChildren},
                        {"WaitingForReview", JobState::WaitingForReview},
                        {"ToBeCancelled", JobState::ToBeCancelled},
                        {"Cancelling", JobState::Cancelling},
                        {"Cancelled", JobState::Cancelled}});

    TableDeclaration job(schema, JobTableName());
    job.Add("PartnerId", FieldType::Integer).Nullable();
    job.Enumeration("JobState", "JobState").Nullable();
    job.Add("IsFinished", FieldType::Boolean).Nullable();
    job.Add("InitiatorUserId", FieldType::Integer).Nullable();
    job.Add("ExecutorId", FieldType::Integer).Nullable();
    job.Add("Ordinal", FieldType::Integer).Nullable();
    job.Add("JobType", FieldType::Integer).Nullable();
    job.Text("Parameters", 65535).Nullable();
    job.Add("StartAtTime", FieldType::BigInteger).Nullable();
    job.Add("CreationTime", FieldType::BigInteger).Nullable();
    job.Add("FinalizationTime", FieldType::BigInteger).Nullable();
    job.Add("ExecutionStartTime", FieldType::BigInteger).Nullable();
    job.Add("LastExecutionActivityTime", FieldType::BigInteger).Nullable();
    job.Add("Percent", FieldType::Integer).Nullable();
    job.Text("Message", 4000).Nullable();
    job.Add("FinalizationCode", FieldType::Integer).Nullable();
    job.Add(RootJobIdColumnName(), FieldType::Id).Nullable();
    job.Add(ParentJobIdColumnName(), FieldType::Id).Nullable();
    job.Index({"ParentJobId"});
    job.Index({"IsFinished", "RootJobId", "ParentJobId", "Ordinal"});
    job.Index({"IsFinished", "ExecutorId", "JobState"});
}
