#pragma once

// The priority values live with the queue record in the domain model.
#include "model/NotificationRecords.h"
