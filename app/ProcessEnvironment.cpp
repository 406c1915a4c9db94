#include "app/ProcessEnvironment.h"

#include <iostream>

#include "core/config/BrandingIdentity.h"
#include "core/config/PublishedIdentity.h"
#include "core/logging/ConsoleInterrupt.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogTarget.h"
#include "core/logging/Logger.h"
#include "core/logging/SignalSupport.h"
#include "db/SQLiteInitializer.h"
#include "model/StatisticsFields.h"
#include "service/soap/SoapTlsRuntime.h"

namespace {

// Start-up steps of subsystems that are not built yet. Each is called in
// its place of the start-up order and gets its body with its subsystem.

// The SOAP runtime's TLS set-up (crypto library, ciphers, digests, error
// strings, random seed).
void InitializeTlsRuntime() { InitializeSoapTlsRuntime(); }
// The HTTP library's process-wide initialisation and its cleanup.
void StartHttpLibrary() {}
void StopHttpLibrary() {}
// The application kind (2) for the HTTP layer's application-information header.
void SetHttpApplicationKind() {}

}  // namespace

ProcessEnvironment::ProcessEnvironment() {
    // Called here rather than from a static initialiser of the model
    // library: the linker leaves out an object file of a static library
    // that nothing refers to, and the check with it.
    CheckFieldDescriptors();
    InitializeTlsRuntime();
    StartHttpLibrary();
}

ProcessEnvironment::~ProcessEnvironment() {
    m_sqlite.reset();
    StopHttpLibrary();
}

void ProcessEnvironment::CompleteStartUp() {
    ConfigureProgramLoggers();
    InstallSignalHandlers();
    m_sqlite = std::make_unique<db::SQLiteInitializer>(0);
    SetHttpApplicationKind();
    m_brandingIdentityPair = PublishProcessIdentity();
}

void SetUpConsoleAndArguments(int& /*argc*/, char**& /*argv*/) {
    // Terminals here take UTF-8 and the arguments arrive as UTF-8, so the
    // streams keep their byte buffers: standard output is line-buffered on
    // a terminal and fully buffered into files and pipes, standard error is
    // unbuffered, and both are flushed at exit.
    std::ios_base::sync_with_stdio(true);
}

void ConfigureProgramLoggers() {
    Logger::Configure(DefaultLogger(), "", LogTarget(LogLevel::Warning), "");
    LogTarget protocolTarget(LogLevel::Warning);
    protocolTarget.createFolder = false;
    Logger::Configure(ProtocolLogger(), "Protocol", protocolTarget, "");
}

void InstallSignalHandlers() {
    SignalSupport::IgnoreSignal(Signal::PIPE);
    SignalSupport::SetCustomHandler(Signal::INT, [](Signal::Enum signal) { OnConsoleInterrupt(signal); });
}

BrandingIdentityPair PublishProcessIdentity() {
    SetProgramNameText("Quindle");
    // Read once per process; a missing or unreadable branding file gives
    // two empty texts and does not stop the start-up.
    const BrandingIdentityPair& pair = GetBrandingIdentityPair();
    PublishBrandingIdentityPair(pair);
    return pair;
}
