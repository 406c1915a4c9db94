#pragma once

#include "model/JobInfo.h"
#include "soapH.h"

// Every member the wire record carries; a state outside 0..11 or a type
// outside 0..23 throws SpecificException<105>, times of -1 read as 0. The
// executor type and the two policies are not read.
JobInfo JobInfoFromSoap(const storsvc__JobInfo& wire);

// Each member of the jobSpecification when set; the type goes out as its name.
storsvc__JobSpecification JobSpecificationToSoap(const JobSpecification& jobSpecification, struct soap* context);
