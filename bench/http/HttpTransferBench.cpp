// One large transfer through CurlHttpRequest, for bench/http/http_transfer_bench.py:
//   bench_http_transfer get|put URL FILE CA_FILE [--trace]
// get streams the body into a sink that only counts it; put streams FILE
// up. --trace writes the "Protocol" trace into the data folder's logs.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "core/logging/LogLevel.h"
#include "core/config/LogTarget.h"
#include "core/logging/Logger.h"
#include "net/http/CurlHttpClient.h"
#include "net/http/CurlInitializer.h"
#include "net/http/HttpHeadersPatcher.h"

namespace {

class CountingSink : public IHttpResponseSink {
public:
    void OnStatus(int32_t, const std::string&) override {}
    void OnHeader(const std::string&, const std::string&) override {}
    // Returning the full size marks each chunk as consumed, while the data itself is dropped and
    // only its length adds up; status and headers are ignored.
    size_t OnData(const char*, size_t size) override {
        bytes += size;
        return size;
    }
    uint64_t bytes = 0;
};

class FileSource : public IHttpBodySource {
public:
    explicit FileSource(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {}
    ~FileSource() override {
        if (m_file != nullptr) std::fclose(m_file);
    }
    size_t Read(char* buffer, size_t capacity) override {
        return m_file == nullptr ? 0 : std::fread(buffer, 1, capacity, m_file);
    }

private:
    std::FILE* m_file;
};

// Reads a whole file into one string; main uses it to pass in the CA file's contents as text.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: bench_http_transfer get|put URL FILE CA_FILE [--trace]\n";
        return 2;
    }
    const std::string mode = argv[1];
    const std::string url = argv[2];
    const std::string file = argv[3];
    CurlInitializer library;
    HttpHeadersPatcher::Instance().SetApplicationKind(2);
    // Tracing is on only when the fifth argument is exactly --trace; any other extra argument is
    // ignored.
    if (argc > 5 && std::string(argv[5]) == "--trace") {
        LogTarget target(LogLevel::Debug);
        Logger::Configure(ProtocolLogger(), "Protocol", target, "");
    }
    auto settings = std::make_shared<HttpConnectionSettings>(
        ProxySettings(), BrandingIdentityPair{ReadAll(argv[4]), ""}, false, ClientCertificateFiles());
    CurlHttpClient client(settings, {}, TlsVerificationMode::TrustedCertificates);
    auto request = client.CreateRequest("", "", Fraction(0, 1), true);
    // The clock starts after the client and request are set up, so the figure covers only
    // performing the transfer.
    const auto start = std::chrono::steady_clock::now();
    HttpResponse response;
    CountingSink sink;
    uint64_t moved = 0;
    if (mode == "get") {
        // An empty path opens nothing, so the GET sends no body.
        FileSource none("");
        request->Perform(response, HttpRequest(HttpGet, url), none, sink, false);
        moved = sink.bytes;
    } else {
        // Opened at the end, tellg gives the file's size in bytes, which is declared as the
        // Content-Length.
        std::ifstream sized(file, std::ios::binary | std::ios::ate);
        HttpRequest put(HttpPut, url);
        put.SetContentLength(static_cast<int64_t>(sized.tellg()));
        FileSource source(file);
        request->Perform(response, put, source, sink, false);
        // For a PUT the reported count is the declared length, not a count of the bytes actually
        // read from the source.
        moved = static_cast<uint64_t>(put.GetContentLength());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << mode << " status " << response.m_statusCode << " bytes " << moved << " seconds "
              << seconds << "\n";
    // Exits 0 for any 2xx status (204 / 100 is 2) and 1 otherwise; 2 is left for bad usage.
    return response.m_statusCode / 100 == 2 ? 0 : 1;
}
