#include "app/ProcessEnvironment.h"

#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <iostream>

#include "core/config/BrandingConfig.h"
#include "core/config/BrandingIdentity.h"
#include "core/config/PublishedIdentity.h"
#include "core/logging/ConsoleInterrupt.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/config/LogTarget.h"
#include "core/logging/Logger.h"
#include "core/logging/SignalSupport.h"
#include "db/SQLiteInitializer.h"
#include "platform/SignalRemovals.h"
#include "platform/Signals.h"
#include "platform/SystemError.h"
#include "model/StatisticsFields.h"
#include "net/http/CurlInitializer.h"
#include "net/http/HttpHeadersPatcher.h"
#include "service/soap/SoapTlsRuntime.h"
#include "storage/factories/RemoteAddressPicker.h"

namespace {

// Start-up steps, each called in its place of the start-up order.

// The SOAP runtime's TLS set-up (crypto library, ciphers, digests, error
// strings, random seed).
void InitializeTlsRuntime() { InitializeSoapTlsRuntime(); }
// The application kind (2) for the "User-Agent" header of every HTTP request.
void SetHttpApplicationKind() { HttpHeadersPatcher::Instance().SetApplicationKind(2); }

}  // namespace

ProcessEnvironment::ProcessEnvironment() {
    // Called here rather than from a static initialiser of the model
    // library: the linker leaves out an object file of a static library
    // that nothing refers to, and the check with it.
    CheckFieldDescriptors();
    InitializeTlsRuntime();
    // libcurl once for the process, before the loggers; it lives as long as main.
    m_httpLibrary = std::make_unique<HttpLibraryInitializer>();
}

ProcessEnvironment::~ProcessEnvironment() {
    m_sqlite.reset();
    m_httpLibrary.reset();
}

void ProcessEnvironment::CompleteStartUp() {
    ConfigureProgramLoggers();
    InstallSignalHandlers();
    m_sqlite = std::make_unique<db::SQLiteInitializer>(0);
    SetHttpApplicationKind();
    // The HTTP layer's picker of public addresses lives with the catalogs.
    RegisterRemoteAddressPicker();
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
    // A write past the file-size limit then fails as a write (EFBIG), and
    // the run ends as on any failed write: naming the file, leaving no lock
    // files or private folders.
    platform::IgnoreFileSizeLimitSignal();
    // A run that ends on a signal leaves neither its lock files nor its
    // private folders behind.
    SignalSupport::SetCustomHandler(Signal::INT, [](Signal::Enum signal) {
        platform::RemoveRegisteredOnSignal();
        OnConsoleInterrupt(signal);
    });
    platform::RemoveRegisteredOnTermination();
}

BrandingIdentityPair PublishProcessIdentity() {
    SetProgramNameText("Quindle");
    // Read once per process; a missing or unreadable branding file gives
    // two empty texts and does not stop the start-up, but a file that is
    // there and cannot be read (damaged, wrong key, damaged key material)
    // is said once: the logs and data then go to the default folders.
    BrandingIdentityPair pair;
    std::string problem;
    try {
        pair = GetBrandingIdentityPair();
    } catch (const std::exception& failure) {
        problem = failure.what();
    }
    const std::string path = BrandingConfig::Load("", BrandingConfig::kLoadQuietly);
    const std::string loadFailure = BrandingConfig::GetLoadFailure(path);
    if (!loadFailure.empty()) problem = loadFailure;
    if (!problem.empty()) {
        const std::string text = BrandingConfig::GetLoadFailure(path).empty() && loadFailure.empty() &&
                                         !std::filesystem::exists(path)
                                     ? "The branding values could not be read: " + problem
                                     : "The branding file \"" + path + "\" could not be read: " + problem;
        std::cerr << "Warning: " << text << std::endl;
        LogRecordStart(LogLevel::Warning) << text;
    }
    PublishBrandingIdentityPair(pair);
    return pair;
}

int32_t CheckStandardOutput(int32_t exitCode) {
    std::cout.flush();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && std::cout.good() && !std::ferror(stdout)) return exitCode;
    std::cerr << "Error: Failed to write the output to standard output";
    if (!flushed && error != 0) std::cerr << ": " << platform::ErrnoText(error);
    std::cerr << "." << std::endl;
    return 1;
}
