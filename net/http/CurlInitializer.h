#pragma once

// Initialises libcurl (and with it the TLS library) once for the process
// and cleans it up when destroyed. The program entry keeps one for the
// whole run; a library handle can only be made after it.
class CurlInitializer {
public:
    // Throws Exception 101 when the library fails, or when the process
    // already initialised it once.
    CurlInitializer();
    ~CurlInitializer();
    CurlInitializer(const CurlInitializer&) = delete;
    CurlInitializer& operator=(const CurlInitializer&) = delete;

    static bool IsInitialized();
};

// The name the program entry knows it by.
using HttpLibraryInitializer = CurlInitializer;
