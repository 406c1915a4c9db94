/*
 * Defines the layout of the "job" table and maps its records to and from JobInfo. Fields are named
 * by position in one array and addressed through a matching enum, so the enum order must follow
 * the array, and the tags reuse the same names. CloudJobStructure builds the field list and four
 * tags on first use and returns the same structure afterwards. ReadCloudJobRecord fills every
 * member. WriteCloudJobRecord writes each present member, and on insert it also writes 0 or empty
 * text for each absent one.
 */
#include "persistency/codebase/CloudJobTable.h"

#include <iterator>

#include "codebase/IndexInfo.h"
#include "persistency/codebase/OptionalFieldWriters.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Field names by position; the tags take their names from here too.
const char* const kCloudJobFieldNames[] = {"Id",       "Flags",    "RootJobId", "PrntJobId", "PartnerId",
                                           "IniUsrId", "ExecType", "ExecId",    "Ordinal",   "Type",
                                           "Params",   "StartAt",  "State",     "CrTime",    "ComTime",
                                           "ExecStTm", "ExecLAcTm", "ExecPerc", "ExecMsg",   "ComplCode"};
// Each value is a field's position in kCloudJobFieldNames; for example, kJobParams is 10 and names
// "Params", and kJobCode is 19 and names "ComplCode". Reordering one list without the other would
// address the wrong fields.
enum CloudJobField {
    kJobId, kJobFlags, kJobRoot, kJobParent, kJobPartner, kJobInitiator, kJobExecType, kJobExecId, kJobOrdinal,
    kJobType, kJobParams, kJobStartAt, kJobState, kJobCreation, kJobFinalization, kJobExecStart, kJobLastActivity,
    kJobPercent, kJobMessage, kJobCode
};

std::vector<FieldInfo> CloudJobFields() {
    std::vector<FieldInfo> fields;
    for (int i = 0; i < static_cast<int>(std::size(kCloudJobFieldNames)); ++i) {
        // Only Params and ExecMsg are memo fields. The other 18 fields, times included, are 32-bit
        // integers.
        const bool memo = i == kJobParams || i == kJobMessage;
        fields.emplace_back(kCloudJobFieldNames[i], memo ? FieldInfo::Memo : FieldInfo::Int32);
    }
    return fields;
}

// Unfinished jobs only: bit 0 of Flags marks a finished job.
std::string UnfinishedJobFilter() {
    // The text reads "BITVAL(Flags, 0) = 0" and is shared by the two unfinished-only tags.
    return std::string("BITVAL(") + kCloudJobFieldNames[kJobFlags] + ", 0) = 0";
}

void AddCloudJobTag(TableStructure& s, const char* name, const std::string& filter,
                    std::initializer_list<int> fields, int direction, int length) {
    auto tag = std::make_shared<IndexInfo>(name, filter, IIndexInfo::SkipDeleted);
    for (int field : fields) {
        // Each listed field becomes one item of the tag, and all items share the same direction
        // and length.
        tag->AddItem(kCloudJobFieldNames[field], direction, -1, length, 1);
    }
    s.AddIndex(tag);
}

template <typename T>
void WriteCloudJobInt(ICodeBaseTable& table, int position, const OptionalValue<T>& member, bool insert) {
    if (member.IsPresent()) {
        // Enum and integer members are narrowed to int32 for storage.
        table.SetInt32(position, static_cast<int32_t>(member.Value()));
    } else if (insert) {
        table.SetInt32(position, 0);
    }
}

void WriteCloudJobTime(ICodeBaseTable& table, int position, const OptionalValue<UnixTime>& member, bool insert) {
    if (member.IsPresent()) {
        SetInt32Time(table, position, member.Value().Seconds());
    } else if (insert) {
        // On insert an absent time is stored as 0. It reads back as time zero, not as absent.
        table.SetInt32(position, 0);
    }
}

UnixTime ReadCloudJobTime(ICodeBaseTable& table, int position) {
    return UnixTime::FromSeconds(table.GetInt32(position));
}

}  // namespace

const TableStructure& CloudJobStructure() {
    // Both statics are built on the first call only. The field vector stays alive as a static
    // because the structure is given a pointer into its data.
    static const std::vector<FieldInfo> fields = CloudJobFields();
    static const StaticTableStructure structure(fields.data(), fields.size(), [](TableStructure& s) {
        // Id_tag indexes Id alone. RtPrOrd_tg orders unfinished jobs by root, parent and ordinal.
        // ExSt_tg covers unfinished jobs by executor Id and state, with direction None. PrOrd_tg
        // orders all jobs by parent and then ordinal, which is the order the children enumerator
        // relies on.
        AddSingleFieldIndex(s, "Id_tag", kCloudJobFieldNames[kJobId], 2);
        AddCloudJobTag(s, "RtPrOrd_tg", UnfinishedJobFilter(), {kJobRoot, kJobParent, kJobOrdinal},
                       IndexInfo::Ascending, 0);
        AddCloudJobTag(s, "ExSt_tg", UnfinishedJobFilter(), {kJobExecId, kJobState}, IndexInfo::None, 10);
        AddCloudJobTag(s, "PrOrd_tg", "", {kJobParent, kJobOrdinal}, IndexInfo::Ascending, 10);
    });
    return structure;
}

void ReadCloudJobRecord(ICodeBaseTable& table, JobInfo& job) {
    job.Id = table.GetInt32(kJobId);
    job.State = static_cast<JobState::Enum>(table.GetInt32(kJobState));
    // A job reads as finished only when Flags is exactly 1, the value WriteCloudJobRecord stores
    // for a finished job.
    job.IsFinished = table.GetInt32(kJobFlags) == 1;
    job.Descriptor.RootJobId = table.GetInt32(kJobRoot);
    job.Descriptor.ParentJobId = table.GetInt32(kJobParent);
    job.Descriptor.PartnerId = table.GetInt32(kJobPartner);
    job.Descriptor.InitiatorUserId = table.GetInt32(kJobInitiator);
    job.Descriptor.ExecutorId = table.GetInt32(kJobExecId);
    job.Descriptor.Ordinal = table.GetInt32(kJobOrdinal);
    job.Specification.Type = static_cast<JobType::Enum>(table.GetInt32(kJobType));
    job.Specification.Parameters = table.GetMemoValue(kJobParams);
    // Times are rebuilt from the stored seconds, so every time member is present after a read,
    // with 0 for a time never set.
    job.Specification.StartAtTime = ReadCloudJobTime(table, kJobStartAt);
    job.TimesInfo.CreationTime = ReadCloudJobTime(table, kJobCreation);
    job.TimesInfo.FinalizationTime = ReadCloudJobTime(table, kJobFinalization);
    job.TimesInfo.ExecutionStartTime = ReadCloudJobTime(table, kJobExecStart);
    job.TimesInfo.LastExecutionActivityTime = ReadCloudJobTime(table, kJobLastActivity);
    job.ExecutionInfo.Percent = table.GetInt32(kJobPercent);
    job.ExecutionInfo.Message = table.GetMemoValue(kJobMessage);
    job.ExecutionInfo.FinalizationCode = table.GetInt32(kJobCode);
}

void WriteCloudJobRecord(ICodeBaseTable& table, const JobInfo& job, bool insert) {
    WriteCloudJobInt(table, kJobState, job.State, insert);
    // Flags is written through its own branch rather than WriteCloudJobInt because the member is a
    // bool and maps to 1 or 0.
    if (job.IsFinished.IsPresent()) {
        table.SetInt32(kJobFlags, job.IsFinished.Value() ? 1 : 0);
    } else if (insert) {
        table.SetInt32(kJobFlags, 0);
    }
    WriteCloudJobInt(table, kJobRoot, job.Descriptor.RootJobId, insert);
    WriteCloudJobInt(table, kJobParent, job.Descriptor.ParentJobId, insert);
    WriteCloudJobInt(table, kJobPartner, job.Descriptor.PartnerId, insert);
    WriteCloudJobInt(table, kJobInitiator, job.Descriptor.InitiatorUserId, insert);
    WriteCloudJobInt(table, kJobExecId, job.Descriptor.ExecutorId, insert);
    WriteCloudJobInt(table, kJobOrdinal, job.Descriptor.Ordinal, insert);
    WriteCloudJobInt(table, kJobType, job.Specification.Type, insert);
    SetOptionalStringField(table, kJobParams, job.Specification.Parameters, insert);
    WriteCloudJobTime(table, kJobStartAt, job.Specification.StartAtTime, insert);
    WriteCloudJobTime(table, kJobCreation, job.TimesInfo.CreationTime, insert);
    WriteCloudJobTime(table, kJobFinalization, job.TimesInfo.FinalizationTime, insert);
    WriteCloudJobTime(table, kJobExecStart, job.TimesInfo.ExecutionStartTime, insert);
    WriteCloudJobTime(table, kJobLastActivity, job.TimesInfo.LastExecutionActivityTime, insert);
    WriteCloudJobInt(table, kJobPercent, job.ExecutionInfo.Percent, insert);
    SetOptionalStringField(table, kJobMessage, job.ExecutionInfo.Message, insert);
    WriteCloudJobInt(table, kJobCode, job.ExecutionInfo.FinalizationCode, insert);
    // ExecType is derived from the job type, not read from a member of its own. It is written only
    // when Type is present, so a modify without Type keeps the stored executor type, and an insert
    // without Type writes no ExecType at all.
    if (job.Specification.Type.IsPresent()) {
        table.SetInt32(kJobExecType, JobMeta::GetExecutorType(job.Specification.Type.Value()));
    }
}
