#pragma once

#include "net/http/CurlInitializer.h"

// libcurl is set up once for the process, as the program entry does; every
// fixture of this executable that makes requests calls this first.
inline void SetUpCurlOnceForSessionTests() {
    static CurlInitializer curl;
}
