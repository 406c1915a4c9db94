#include "app/ProcessEnvironment.h"

#include <iostream>
#include <mutex>

#include "core/logging/ConsoleInterrupt.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogTarget.h"
#include "core/logging/Logger.h"
#include "core/logging/SignalSupport.h"
#include "db/SQLiteInitializer.h"

namespace {

std::mutex g_textsMutex;
std::string g_programNameText;
BrandingIdentityPair g_brandingIdentityPair;

// Start-up steps of subsystems that are not built yet. Each is called in
// its place of the start-up order and gets its body with its subsystem.

// The SOAP runtime's TLS set-up (crypto library, ciphers, digests, error
// strings, random seed).
void InitializeTlsRuntime() {}
// The HTTP library's process-wide initialisation and its cleanup.
void StartHttpLibrary() {}
void StopHttpLibrary() {}
// The application kind (2) for the HTTP layer's application-information header.
void SetHttpApplicationKind() {}
// Publishes the branding identity pair of the branding file for the
// session factories.
void PublishBrandingIdentity() {}

}  // namespace

ProcessEnvironment::ProcessEnvironment() {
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
    SetProgramNameText("Quindle");
    PublishBrandingIdentity();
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

void SetProgramNameText(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_textsMutex);
    g_programNameText = text;
}

std::string GetProgramNameText() {
    std::lock_guard<std::mutex> lock(g_textsMutex);
    return g_programNameText;
}

void PublishBrandingIdentityPair(const BrandingIdentityPair& pair) {
    std::lock_guard<std::mutex> lock(g_textsMutex);
    g_brandingIdentityPair = pair;
}

BrandingIdentityPair GetPublishedBrandingIdentityPair() {
    std::lock_guard<std::mutex> lock(g_textsMutex);
    return g_brandingIdentityPair;
}
