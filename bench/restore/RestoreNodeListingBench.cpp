// A million nodes from the fake restore service through the restore client:
// one EnumerateSessionNodes reply, then the same nodes as GetNodeChildren
// pages. Each phase gives its time, nodes a second and its own peak memory,
// next to the curl tool fetching the same bytes and jq reading them.
//
//   bench_restore_nodes [NODES] [PAGE]   (default 1000000 and 10000)
//
// The fake runs in a child process of its own (this program with --serve),
// so the figures are the client's alone; it is ended by its process id.
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/http/CurlInitializer.h"
#include "service/json/JsonRpcChannel.h"
#include "service/restore/RestoreSyncClient.h"
#include "tests/fakes/FakeServer.h"

// Compares the restore client's reading of a large node listing with curl and jq doing the same
// over HTTP, in two phases: one EnumerateSessionNodes reply, then GetNodeChildren in pages. For
// each phase, this same executable is started again in --serve mode as a child. The child serves
// the generated nodes from a FakeServer and publishes its port through a file. The parent times
// the client, reads peak memory after resetting it, runs the tools under /usr/bin/time, and ends
// the child with SIGTERM. environ is declared so posix_spawn can hand this process's environment
// to the child and the tools.
extern char** environ;

using namespace RestoreManager;

namespace {

// The session and parent ids are used both in the served nodes and in the client's requests, so
// the two sides must agree.
constexpr int kBenchSessionId = 7;
constexpr int kBenchParentId = 1;
const char* const kBenchDevice = "bench-device";
const char* const kBenchPassword = "bench-password";

// Node ids start at 2, so the parent id 1 is never one of the listed nodes. For example, id 3
// gives NodeId 5, Name "file-3.dat" and Size 12305.
Json::Value BenchNodes(int count) {
    Json::Value nodes(Json::arrayValue);
    for (int id = 0; id < count; ++id) {
        Json::Value node(Json::objectValue);
        const std::string name = "file-" + std::to_string(id) + ".dat";
        node["NodeId"] = id + 2;
        node["ParentId"] = kBenchParentId;
        node["SessionId"] = kBenchSessionId;
        node["Name"] = name;
        node["FullPath"] = "/home/user/documents/" + name;
        node["Type"] = "File";
        node["Size"] = Json::Int64(id) * 4096 + 17;
        node["CreationTime"] = Json::UInt64(1700000000 + id);
        node["ModificationTime"] = Json::UInt64(1700003600 + id);
        node["Attributes"] = 32;
        node["SliceCount"] = 1;
        nodes.append(node);
    }
    return nodes;
}

// Child mode: serve the nodes one way until the parent ends this process.
int ServeBenchNodes(const std::string& mode, int count, int page, const std::string& portFile) {
    // "list" mode registers all nodes as the single EnumerateSessionNodes answer. Any other mode
    // serves them as children of kBenchParentId, in pages of the given size. The port is written
    // to a .part file and then renamed, so the parent, which polls portFile, never reads a partly
    // written number.
    FakeServerOptions options;
    options.plainPorts = 1;
    FakeServer server(options);
    server.Restore().SetDevice(kBenchDevice, kBenchPassword);
    if (mode == "list") {
        server.Restore().SetList("EnumerateSessionNodes", BenchNodes(count));
    } else {
        server.Restore().SetChildren(kBenchParentId, BenchNodes(count), page);
    }
    const std::string written = portFile + ".part";
    std::ofstream(written) << server.PlainPorts()[0] << "\n";
    std::rename(written.c_str(), portFile.c_str());
    // Bounded: ends with its parent, and after an hour at most.
    const pid_t parent = getppid();
    // getppid changes once the parent exits and the child is reparented, which ends the loop. The
    // 36000 waits of 100 ms give the hour.
    for (int waited = 0; waited < 3600 * 10 && getppid() == parent; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

// pid stays -1 until a spawn succeeds.
struct BenchServer {
    pid_t pid = -1;
    int port = 0;
};

// The stale port file is removed first, so a port left by an earlier phase is never read. The
// arguments match the check in main: the program name, --serve, mode, count, page and port file.
// It polls 6000 times at 100 ms; if no port appears it kills the child and exits.
BenchServer StartBenchServer(const std::string& mode, int count, int page, const std::string& portFile) {
    std::remove(portFile.c_str());
    const std::string countText = std::to_string(count);
    const std::string pageText = std::to_string(page);
    std::vector<std::string> words = {"/proc/self/exe", "--serve", mode, countText, pageText, portFile};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    BenchServer server;
    if (posix_spawn(&server.pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    for (int waited = 0; waited < 6000; ++waited) {  // at most 10 minutes
        std::ifstream file(portFile);
        // The read fails until the renamed file exists, so the loop keeps waiting.
        if (file >> server.port) return server;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "the fake restore service did not start\n");
    kill(server.pid, SIGTERM);
    std::exit(1);
}

// waitpid after SIGTERM reaps the child, so it does not linger as a zombie between phases.
void StopBenchServer(const BenchServer& server) {
    kill(server.pid, SIGTERM);
    int status = 0;
    waitpid(server.pid, &status, 0);
}

// The peak resident size since the last reset, in KiB.
long BenchPeakKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Freed heap goes back to the system first, so a phase's peak is its own.
void ResetBenchPeak() {
    // Writing 5 to clear_refs resets VmHWM to the current resident size.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The CPU seconds this process spent so far (all its threads).
double BenchCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time are summed, with seconds and microseconds added separately before
    // scaling. For example, 1 s 600000 µs user plus 0 s 500000 µs system gives 2.1.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double BenchSecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A shell command's time and the peak memory of its largest process.
struct ToolRun {
    double seconds = 0;
    long peakKilobytes = 0;
    int status = 0;
    std::string output;
};

// time's -f "%e %M" writes the elapsed seconds and the maximum resident KiB to timeFile, while the
// shell redirects the command's output to outputFile. If the spawn fails, the zeroed result is
// returned. status holds waitpid's raw status word, and trailing newlines are stripped from
// output.
ToolRun RunBenchTool(const std::string& command, const std::string& outputFile) {
    // Timed by /usr/bin/time: its child starts from its own small image, so
    // the peak is the tool's, not this process's copied before exec.
    const std::string timeFile = outputFile + ".time";
    std::vector<std::string> words = {"/usr/bin/time", "-f", "%e %M", "-o", timeFile, "/bin/sh", "-c",
                                      command + " > " + outputFile};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ToolRun run;
    pid_t pid = -1;
    if (posix_spawn(&pid, "/usr/bin/time", nullptr, nullptr, argv.data(), environ) != 0) return run;
    waitpid(pid, &run.status, 0);
    std::ifstream(timeFile) >> run.seconds >> run.peakKilobytes;
    std::remove(timeFile.c_str());
    std::ifstream file(outputFile);
    std::stringstream text;
    text << file.rdbuf();
    run.output = text.str();
    while (!run.output.empty() && run.output.back() == '\n') run.output.pop_back();
    return run;
}

// Returns -1 when stat fails, for example when the file does not exist.
long BenchFileBytes(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

std::unique_ptr<SyncClient> BenchClient(int port) {
    JsonRpcConnectionSettings settings;
    settings.url = "http://127.0.0.1:" + std::to_string(port) + "/restoreservice/json/v1";
    settings.timeLimit = Fraction(600, 1);
    return std::make_unique<SyncClient>(std::make_unique<JsonRpcChannel>(4, settings), kBenchDevice,
                                        kBenchPassword);
}

// The rate is reported as 0 when no time was measured, which avoids dividing by zero.
void PrintBenchLine(const char* what, long nodes, double seconds, long peakKilobytes) {
    std::printf("%-34s %8ld nodes %8.3f s %10.0f nodes/s  peak %8ld KiB\n", what, nodes, seconds,
                seconds > 0 ? nodes / seconds : 0.0, peakKilobytes);
}

// The body is wrapped in single quotes for the shell, so it works only for bodies without a single
// quote, as all bodies here are.
std::string CurlPost(int port, const std::string& body, const std::string& replyFile) {
    return "curl -s -X POST -H 'Content-Type: application/json' --data-binary '" + body + "' -o " + replyFile +
           " http://127.0.0.1:" + std::to_string(port) + "/restoreservice/json/v1";
}

// The baseline peak taken right after the reset is printed alongside, so the client's own growth
// can be read off. The inner scope destroys the node stream before the clock is read, so its
// teardown counts in the time.
void BenchOneReply(int count, const std::string& folder) {
    const BenchServer server = StartBenchServer("list", count, 0, folder + "/port");
    auto client = BenchClient(server.port);
    client->EnumerateSessions();  // logs the device in, outside the timing
    ResetBenchPeak();
    const long before = BenchPeakKilobytes();
    const double cpu = BenchCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    long read = 0;
    {
        auto nodes = client->EnumerateSessionNodes(kBenchSessionId, IRestoreServiceManager::Range());
        for (Node node; nodes->Next(node);) ++read;
    }
    PrintBenchLine("client EnumerateSessionNodes", read, BenchSecondsSince(start), BenchPeakKilobytes());
    std::printf("%-34s %8s       (CPU %.3f s; peak before the call %ld KiB)\n", "", "", BenchCpuSeconds() - cpu,
                before);
    client.reset();

    // The fake accepts any visa it issued; a fresh log-in by hand gives one.
    const std::string reply = folder + "/reply.json";
    // curl logs in and saves the reply, then jq prints its visa as output. That output is placed
    // into the next request body.
    const ToolRun login = RunBenchTool(
        CurlPost(server.port,
                 std::string(R"({"id":1,"jsonrpc":"2.0","method":"Login","params":{"deviceName":")") + kBenchDevice +
                     R"(","devicePassword":")" + kBenchPassword + R"("},"visa":""})",
                 reply) +
            " && jq -r .visa " + reply,
        folder + "/visa");
    const std::string body =
        R"({"id":1,"jsonrpc":"2.0","method":"EnumerateSessionNodes","params":{"dataRange":null,"sessionId":)" +
        std::to_string(kBenchSessionId) + R"(},"visa":")" + login.output + R"("})";
    // curl downloads the full reply to a file. Its size in MiB is printed next to curl's time and
    // peak.
    const ToolRun curl = RunBenchTool(CurlPost(server.port, body, reply), folder + "/out");
    std::printf("%-34s %8.1f MiB %6.3f s  peak %8ld KiB (exit %d)\n", "curl (same request, to a file)",
                BenchFileBytes(reply) / 1048576.0, curl.seconds, curl.peakKilobytes, curl.status);
    // jq parses the whole saved reply and prints the length of .result.result, the node count to
    // compare with the client's.
    const ToolRun jq = RunBenchTool("jq '.result.result | length' " + reply, folder + "/out");
    PrintBenchLine("jq (count the same bytes)", std::atol(jq.output.c_str()), jq.seconds, jq.peakKilobytes);
    StopBenchServer(server);
    std::remove(reply.c_str());
}

// Pages are fetched until the continuation token comes back empty, capped at count/page + 2
// requests. With the defaults that cap is 102.
void BenchPages(int count, int page, const std::string& folder) {
    const BenchServer server = StartBenchServer("children", count, page, folder + "/port");
    auto client = BenchClient(server.port);
    client->EnumerateSessions();
    ResetBenchPeak();
    const double cpu = BenchCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    long read = 0;
    long pages = 0;
    ContinuationToken token;
    for (const long most = count / page + 2; pages < most; ) {
        auto children = client->GetNodeChildren(kBenchParentId, {}, {}, token);
        ++pages;
        for (Node node; children->Next(node);) ++read;
        // An empty token means the last page has been read.
        token = children->GetContinuationToken();
        if (token.empty()) break;
    }
    PrintBenchLine("client GetNodeChildren pages", read, BenchSecondsSince(start), BenchPeakKilobytes());
    std::printf("%-34s %8ld pages of %d (CPU %.3f s)\n", "", pages, page, BenchCpuSeconds() - cpu);
    client.reset();

    // The same pages by hand: curl fetches each, jq counts it and finds the
    // next token.
    const std::string reply = folder + "/page.json";
    const std::string script = folder + "/pages.sh";
    // The script repeats the client loop with the same cap. jq prints each page's item count and
    // its token, and set -- splits them into $1 and $2. ${2:-} leaves the token empty when jq
    // printed none, which stops the loop.
    std::ofstream(script)
        << "visa=$(curl -s -X POST --data-binary '{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"Login\",\"params\":"
           "{\"deviceName\":\"" << kBenchDevice << "\",\"devicePassword\":\"" << kBenchPassword
        << "\"},\"visa\":\"\"}' http://127.0.0.1:" << server.port << "/restoreservice/json/v1 | jq -r .visa)\n"
        << "token=''; total=0; n=0\n"
        << "while [ $n -lt " << (count / page + 2) << " ]; do\n"
        << "  n=$((n+1))\n"
        << "  curl -s -X POST --data-binary "
           "\"{\\\"id\\\":1,\\\"jsonrpc\\\":\\\"2.0\\\",\\\"method\\\":\\\"GetNodeChildren\\\","
           "\\\"params\\\":{\\\"continuationToken\\\":\\\"$token\\\",\\\"parentNodeId\\\":" << kBenchParentId
        << "},\\\"visa\\\":\\\"$visa\\\"}\" -o " << reply << " http://127.0.0.1:" << server.port
        << "/restoreservice/json/v1\n"
        << "  set -- $(jq -r '.result.result | \"\\(.Items | length) \\(.ContinuationToken)\"' " << reply << ")\n"
        << "  total=$((total+$1)); token=${2:-}\n"
        << "  [ -z \"$token\" ] && break\n"
        << "done\n"
        << "echo $total\n";
    const ToolRun tools = RunBenchTool("sh " + script, folder + "/out");
    PrintBenchLine("curl + jq, page by page", std::atol(tools.output.c_str()), tools.seconds, tools.peakKilobytes);
    StopBenchServer(server);
    std::remove(reply.c_str());
    std::remove(script.c_str());
}

}  // namespace

// Exactly six arguments with --serve select child mode. Otherwise atoi gives 0 for unreadable
// text, which the check below rejects. mkdtemp creates a unique folder for the port, reply and
// tool files, and the remaining files and the folder are removed at the end.
int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--serve") {
        return ServeBenchNodes(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int page = argc > 2 ? std::atoi(argv[2]) : 10000;
    if (count <= 0 || page <= 0) {
        std::fprintf(stderr, "usage: bench_restore_nodes [NODES] [PAGE]\n");
        return 2;
    }
    // The curl library initializer is held for the whole run, covering both phases' clients.
    const CurlInitializer curl;
    char folderTemplate[] = "/tmp/bench_restore_nodes.XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    BenchOneReply(count, folder);
    BenchPages(count, page, folder);
    for (const char* name : {"/port", "/out", "/visa"}) std::remove((std::string(folder) + name).c_str());
    rmdir(folder);
    return 0;
}
