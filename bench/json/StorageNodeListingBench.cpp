// An EnumerateStorageNodes reply of many nodes read into records through
// the JSON session (reply parsing, the member rules, the records), timed
// with the peak memory, next to `jq -c .` reading the same bytes.
//
//   bench_json_storage_nodes [NODES]   (default 100000)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <json/reader.h>

#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/StorageNodeJson.h"

namespace {

double NodeListingSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Gives the peak resident size of this process so far; getrusage reports ru_maxrss in kilobytes on
// Linux. It is a high-water mark that never falls, so each later reading includes everything
// allocated before it.
long NodeListingPeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Serves the same reply to every request, as a server would over the wire.
class CannedReplyRequest : public IHttpRequest {
public:
    // Keeps only a reference to the body, so the string passed in must outlive the request; main's
    // reply does, as it lives until main returns.
    explicit CannedReplyRequest(const std::string& body) : m_body(body) {}
    void Abort() override {}
    HttpResponse& Perform(HttpResponse& response, const HttpRequest&, IHttpBodySource&, IHttpResponseSink& sink,
                          bool) override {
        response.m_statusCode = 200;
        response.m_reasonPhrase = "OK";
        // The whole reply goes to the sink in one OnData call with status 200, whatever the
        // request asked for, and the sink's return value is not checked.
        sink.OnData(m_body.data(), m_body.size());
        return response;
    }

private:
    const std::string& m_body;
};

// Builds a JSON-RPC reply whose result.result array holds identical node records, with Id and
// names counted from 1. A comma goes before every record but the first, so 2 nodes give node-1
// then node-2, and 0 nodes give an empty array.
std::string NodeListingReply(int nodes) {
    std::string body = "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"result\":[";
    for (int i = 0; i < nodes; ++i) {
        if (i != 0) body += ',';
        const std::string id = std::to_string(i + 1);
        body += "{\"Id\":" + id + ",\"LocationId\":1,\"ActiveAccounts\":12,\"TotalAccounts\":40,\"CommonInfo\":{" +
                "\"StorageId\":1,\"Name\":\"node-" + id + "\",\"Family\":\"eu\",\"User\":null,\"Password\":null," +
                "\"Host\":\"node-" + id + ".storage.example:443\",\"Path\":\"/data\",\"CertificateInfo\":null}," +
                "\"StateInfo\":{\"State\":[\"Online\"],\"UsedStorage\":120000,\"TotalStorage\":2000000," +
                "\"PrivilegedStorage\":1500},\"ModeInfo\":{\"Mode\":\"Operable\"}}";
    }
    return body + "]},\"visa\":\"12-3-2-0-1000-a-b-c-d-e\"}";
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the default is 100000 nodes; text that atoi cannot read gives 0.
    const int nodes = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string reply = NodeListingReply(nodes);
    // Taken after the reply is built, so the baseline already includes the reply string.
    const long baseKilobytes = NodeListingPeakKilobytes();
    JsonManagementServiceSession session(
        std::make_unique<JsonRpcClient>("https://bench/jsonapi", std::make_unique<CannedReplyRequest>(reply), 0), "v",
        nullptr);
    const auto start = std::chrono::steady_clock::now();
    auto list = session.EnumerateStorageNodes(1);
    int read = 0;
    // Next fills node and returns false after the last record; read counts the records that came
    // out.
    for (StorageNodeInfo node; list->Next(node);) ++read;
    const double seconds = NodeListingSeconds(start);
    std::printf("session: %d nodes, %zu bytes, %.3f s, peak %ld KiB (%ld KiB before)\n", read, reply.size(), seconds,
                NodeListingPeakKilobytes(), baseKilobytes);

    // The JSON library's parse alone, for scale.
    const auto parseStart = std::chrono::steady_clock::now();
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    reader->parse(reply.data(), reply.data() + reply.size(), &parsed, &errors);
    std::printf("jsoncpp parse alone: %.3f s\n", NodeListingSeconds(parseStart));
    const auto recordsStart = std::chrono::steady_clock::now();
    auto again = JsonStub::ReadList<StorageNodeInfo>(parsed["result"], &StorageNodeInfoJson::Read);
    std::printf("records from the parsed value alone: %.3f s\n", NodeListingSeconds(recordsStart));

    const std::string path = "/tmp/bench_json_storage_nodes.json";
    std::ofstream(path, std::ios::binary) << reply;
    // stdout is flushed around the child process so that lines already printed appear before its
    // output and the next line appears after it.
    std::fflush(stdout);
    const auto jqStart = std::chrono::steady_clock::now();
    // /usr/bin/time prints jq's peak memory on its own line. The measured seconds include starting
    // both processes and jq reading the file from disk.
    const int status = std::system(("/usr/bin/time -f 'jq -c .: peak %M KiB' jq -c . " + path + " > /dev/null").c_str());
    std::fflush(stdout);
    std::printf("jq -c .: %.3f s (exit %d)\n", NodeListingSeconds(jqStart), status);
    std::remove(path.c_str());
    // Fails when the session read a different number of records than were written into the reply.
    return read == nodes ? 0 : 1;
}
