#pragma once

#include <cstdint>
#include <memory>

#include "core/logging/BrandingIdentityPair.h"

class CurlInitializer;

namespace db {
class SQLiteInitializer;
}

// The process's services around the commands. main creates this object
// first (consistency check of the statistics field table, TLS runtime,
// HTTP library), sets up the console and arguments,
// calls CompleteStartUp (loggers, signals, SQLite back-end, application
// kind, program name, branding identity), runs the commands, and tears the
// services down when the object ends.
class ProcessEnvironment {
public:
    ProcessEnvironment();
    ~ProcessEnvironment();
    ProcessEnvironment(const ProcessEnvironment&) = delete;
    ProcessEnvironment& operator=(const ProcessEnvironment&) = delete;

    void CompleteStartUp();

    // The copy of the published branding identity pair that "seeds.upload"
    // is created with; empty before CompleteStartUp.
    const BrandingIdentityPair& GetBrandingIdentityPairCopy() const { return m_brandingIdentityPair; }

private:
    // libcurl's process-wide state, cleaned up after the commands are gone.
    std::unique_ptr<CurlInitializer> m_httpLibrary;
    // The SQLite back-end's mark (mode 0); it outlives the commands, which
    // may hold SQLite connections.
    std::unique_ptr<db::SQLiteInitializer> m_sqlite;
    BrandingIdentityPair m_brandingIdentityPair;
};

// The standard streams and the arguments as the commands expect them:
// UTF-8 text, and output to a terminal shown line by line.
void SetUpConsoleAndArguments(int& argc, char**& argv);

// The default logger and "Protocol" at level Warning with file logging and
// the default limits; only the default logger creates its folder.
void ConfigureProgramLoggers();

// PIPE and XFSZ ignored; INT logs "Process interrupted by user." and ends the process;
// INT and TERM remove the lock files the process holds before it ends.
void InstallSignalHandlers();

// Sets the program name text ("Quindle") and publishes the branding file's
// identity pair for the session factories; returns the published pair.
BrandingIdentityPair PublishProcessIdentity();

// The exit code once standard output is flushed: 1, with an error on
// stderr, when the command's output could not be written whole.
int32_t CheckStandardOutput(int32_t exitCode);
