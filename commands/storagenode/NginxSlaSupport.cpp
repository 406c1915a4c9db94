#include "commands/storagenode/NginxSlaSupport.h"

bool IsNginxSlaSupported() { return false; }
