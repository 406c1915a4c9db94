/*
 * Initialises libcurl with all its features and records, under a mutex, that the process has done
 * so. A second instance undoes its own init count and throws 101. Each destructor releases one
 * library init count, and IsInitialized reads the recorded flag.
 */
#include "net/http/CurlInitializer.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

#include "base/Exception.h"
#include "core/logging/OpenSslLocking.h"

namespace {

std::atomic<bool> s_curlInitialized{false};
std::mutex s_curlInitMutex;

}  // namespace

CurlInitializer::CurlInitializer() {
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        throw Exception("Failed to initialize curl first time.", 101);
    }
    {
        std::lock_guard<std::mutex> lock(s_curlInitMutex);
        if (s_curlInitialized) {
            // Balance the count the call above added.
            curl_global_cleanup();
            throw Exception("Failed to initialize curl because it was already initialized before.",
                            101);
        }
        s_curlInitialized = true;
    }
    // Reached only after the flag was set, so only the first successful initialiser runs it.
    EnsureOpenSslLocking();
}

CurlInitializer::~CurlInitializer() { curl_global_cleanup(); }

bool CurlInitializer::IsInitialized() { return s_curlInitialized; }
