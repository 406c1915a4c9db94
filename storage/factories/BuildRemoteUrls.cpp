/*
 * Builds one URL per ";"-separated host. A host may carry its own path after a "/", and that path
 * goes in front of the common path.
 */
#include "storage/factories/BuildRemoteUrls.h"

std::vector<std::string> BuildRemoteUrls(const std::string& scheme, const std::string& hosts,
                                         const std::string& port, const std::string& path) {
    std::vector<std::string> urls;
    size_t start = 0;
    for (;;) {
        const size_t end = hosts.find(';', start);
        const std::string piece = hosts.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t slash = piece.find('/');
        const std::string host = piece.substr(0, slash);
        const std::string hostPath = slash == std::string::npos ? std::string("/") : piece.substr(slash);
        urls.push_back(scheme + host + ":" + port + hostPath + path);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return urls;
}
