#pragma once

// Whether this build supports nginx SLA (among other things the custom
// parameter "ssl_session_cache"). It does not.
bool IsNginxSlaSupported();
