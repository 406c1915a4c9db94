// Reading PROPFIND listings of 1,000 to 100,000 entries: the time per
// entry must stay flat (no quadratic copies).
#include <benchmark/benchmark.h>

#include <string>

#include "storage/webdav/PropfindReply.h"

namespace {

// Builds a multistatus body with one collection response for /dav/ itself followed by `entries`
// file responses. Each file's href, display name and content length vary with i, so entry 3 gets a
// length of 51 (3 × 17). The body's size grows linearly with entries.
std::string PropfindListing(int64_t entries) {
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<D:multistatus xmlns:D=\"DAV:\">\n";
    body += "<D:response><D:href>/dav/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype>"
            "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified></D:prop></D:propstat></D:response>\n";
    for (int64_t i = 0; i < entries; ++i) {
        body += "<D:response><D:href>/dav/file%20" + std::to_string(i) +
                ".bin</D:href><D:propstat><D:prop><D:displayname>file " + std::to_string(i) +
                "</D:displayname><D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>"
                "<D:getcontentlength>" + std::to_string(i * 17) +
                "</D:getcontentlength><D:resourcetype></D:resourcetype></D:prop>"
                "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>\n";
    }
    return body + "</D:multistatus>\n";
}

void BM_ReadPropfindReply(benchmark::State& state) {
    // The body is built once, outside the timed loop, so only ReadPropfindReply is measured.
    const std::string body = PropfindListing(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadPropfindReply(body, true, "http://bench/dav/", 224));
    }
    // Items are the file entries. If parsing is linear, the reported rate per entry stays the same
    // at 1,000, 10,000 and 100,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_ReadPropfindReply)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
