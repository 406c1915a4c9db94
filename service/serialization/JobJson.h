#pragma once

#include <json/value.h>

#include "model/JobInfo.h"
#include "model/json/EnumNameMap.h"

// The JSON tables add "Undefined" (0) and "Count" to the job type and state
// names of the model, whose own text conversions know neither.
// 0 "Undefined", 1 "ConsolidateStorageNodeData" ... 23 "PrepareDecommissionStorageNode", 24 "Count".
const EnumNameMap& JobTypeNames();
// 0 "Undefined", 1 "Initial" ... 11 "Cancelled", 12 "Count".
const EnumNameMap& JobStateNames();
// 0 "Undefined", 1 "Approve" ... 5 "Close", 6 "Count".
const EnumNameMap& JobControlActionNames();

// Every member is optional; the four nested objects are read only when present.
namespace JobInfoJson {
void Read(const Json::Value& json, JobInfo& job);
}  // namespace JobInfoJson

namespace JobDescriptorJson {
void Read(const Json::Value& json, JobDescriptor& descriptor);
}  // namespace JobDescriptorJson

namespace JobSpecificationJson {
void Read(const Json::Value& json, JobSpecification& jobSpecification);
void Write(const JobSpecification& jobSpecification, Json::Value& json);
}  // namespace JobSpecificationJson

namespace JobTimesInfoJson {
void Read(const Json::Value& json, JobTimesInfo& times);
}  // namespace JobTimesInfoJson

namespace JobExecutionInfoJson {
void Read(const Json::Value& json, JobExecutionInfo& execution);
}  // namespace JobExecutionInfoJson

// The action as a parameter: its name.
namespace JsonSerialization {
void WriteJobControlAction(JobControlAction::Enum action, Json::Value& json);
}  // namespace JsonSerialization

// The same forms under the names of the JSON session's member helpers.
namespace JsonSerialization {
inline void ReadJobInfo(const Json::Value& json, JobInfo& job) { JobInfoJson::Read(json, job); }
inline void ReadJobDescriptor(const Json::Value& json, JobDescriptor& descriptor) {
    JobDescriptorJson::Read(json, descriptor);
}
inline void ReadJobSpecification(const Json::Value& json, JobSpecification& jobSpecification) {
    JobSpecificationJson::Read(json, jobSpecification);
}
inline void WriteJobSpecification(const JobSpecification& jobSpecification, Json::Value& json) {
    JobSpecificationJson::Write(jobSpecification, json);
}
inline void ReadJobTimesInfo(const Json::Value& json, JobTimesInfo& times) { JobTimesInfoJson::Read(json, times); }
inline void ReadJobExecutionInfo(const Json::Value& json, JobExecutionInfo& execution) {
    JobExecutionInfoJson::Read(json, execution);
}
}  // namespace JsonSerialization
