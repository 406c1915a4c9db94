// Feeds arbitrary bytes to the reader of a PROPFIND reply, as a storage
// node would send it, and every name that comes out back through the href
// decoder. Failures must be the program's exceptions or standard ones;
// nothing may crash or leak, and no name but the listed root's may be
// empty or leave its folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "storage/webdav/PropfindReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (bool skipFirst : {false, true}) {
        try {
            bool first = true;
            for (const FileInfo& entry : ReadPropfindReply(body, skipFirst, "https://node/files/", 223)) {
                const std::string& name = entry.Name;
                // The server's root, listed itself, is the one empty name.
                const bool root = first && !skipFirst && name.empty();
                first = false;
                if (root) continue;
                if (name.empty() || name == "." || name == ".." ||
                    name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
                    std::abort();
                }
            }
        } catch (const std::exception&) {
        }
    }
    // Read as it arrives, in two pieces cut where the first byte says, the
    // reply gives the same entries, or fails as well (below the bound of an
    // unfinished response, which a cut may reach where the whole would not).
    if (size > 1 && size < PropfindReplyReader::kMaxPropfindResponseBytes) {
        const size_t cut = 1 + data[0] % (size - 1);
        std::string whole;
        std::string pieces;
        try {
            for (const FileInfo& entry : ReadPropfindReply(body, true, "https://node/files/", 223)) {
                whole += entry.Name + "\n";
            }
        } catch (const std::exception&) {
            whole = "failed";
        }
        try {
            PropfindReplyReader reader(true, "https://node/files/", 223);
            reader.Feed(body.data(), cut);
            reader.Feed(body.data() + cut, size - cut);
            for (const FileInfo& entry : reader.Finish()) pieces += entry.Name + "\n";
        } catch (const std::exception&) {
            pieces = "failed";
        }
        if (whole != pieces) std::abort();
    }
    try {
        (void)DecodeHrefName(std::string(body.substr(0, 512)), false, "https://node/files/", 223);
    } catch (const std::exception&) {
    }
    return 0;
}
