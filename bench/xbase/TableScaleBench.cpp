// The engine on a table of three tags at growing sizes, every figure next
// to the record-order scan of the same table: appends (close included),
// walks in each tag's order, the peak memory of a walk above the process's
// base, opens and seeks, and appends into the full table (a tenth of its
// size more) timed up to a lookup in each tag, which first has the
// entries held back by the appends reach the tags' pages. Tags: an integer key in record order, a 36-byte
// code and a 100-byte name (20 to 50 characters used) in random order.
//
// The peak memory of a walk is measured in a process of its own (this
// program started again), from its base before the open: in the process
// that made the table, the heap the appends left behind would serve the
// walk and hide its cost. Each walk runs three ways: the folder given
// relative to the working folder, given absolute, and given absolute after
// the process has freed a large block, which raises the allocator's
// threshold for mapping large blocks of their own; the heap then serves
// the walk's large buffers, and what the walk holds must not grow with it.
// Run: TMPDIR=/dev/shm bench_xbase_scale [records ...] (default 100000 1000000).
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "codebase/engine/Table.h"

namespace {

using xbase::OpenMode;
using xbase::Table;
using xbase::TableFiles;

const std::vector<xbase::FieldDefinition> kFields = {{"Id", 'I', 0}, {"Code", 'C', 36}, {"Name", 'C', 100}};
const std::vector<xbase::TagDefinition> kTags = {{"Id_tag", "ASCEND(Id)", "", false, false},
                                                 {"Code_tag", "Code", "", false, false},
                                                 {"Name_tag", "Name", "", false, false}};

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::string Code(uint64_t i) {
    char text[40];
    const uint64_t a = Mix(i);
    const uint64_t b = Mix(a);
    std::snprintf(text, sizeof text, "%08" PRIx64 "-%04" PRIx64 "-%04" PRIx64 "-%04" PRIx64 "-%012" PRIx64,
                  a >> 32, (a >> 16) & 0xFFFF, a & 0xFFFF, b >> 48, static_cast<uint64_t>(b & 0xFFFFFFFFFFFFull));
    return text;
}

// A name of 20 to 50 characters, blank-padded to the field's 100.
std::string Name(uint64_t i) {
    static const char* const kWords[] = {"Account", "Backup", "Cloud", "Data",  "Euro",    "Files",
                                         "Global",  "Home",   "Invest", "Joint", "Kontor", "Logistics"};
    const uint64_t x = Mix(i ^ 0x5555);
    std::string name = std::string(kWords[x % 12]) + " " + kWords[(x >> 8) % 12] + " customer " +
                       std::to_string((x >> 16) % 1000000007);
    name.resize(20 + (x >> 48) % 31, ' ');
    return name;
}

// The process's own CPU time: on a shared machine the wall clock also counts
// the time other processes had the core (both are printed).
double CpuNow() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Clock {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = CpuNow();
    double Wall() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(); }
    double Cpu() const { return CpuNow() - cpu; }
};

int64_t StatusKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    int64_t kib = 0;
    const std::string format = std::string(field) + ": %ld kB";
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, format.c_str(), &kib) == 1) {
            break;
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return kib;
}

// The peak resident size starts again from the current one.
void ResetPeak() {
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (refs != nullptr) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

struct Walk {
    double seconds;
    double cpu;
};

// Every record in the order of the tag ("" record order), reading a field.
Walk WalkAll(const TableFiles& files, const std::string& tag, uint64_t expected) {
    const Clock clock;
    uint64_t n = 0;
    int64_t sum = 0;
    {
        auto table = Table::Open(files, OpenMode::ReadOnly);
        table->SelectTag(tag);
        for (bool ok = table->Top(); ok; ok = table->Skip()) {
            sum += table->GetInteger(0);
            ++n;
        }
    }
    const double seconds = clock.Wall();
    const double cpu = clock.Cpu();
    if (n != expected || sum == 0) {
        std::fprintf(stderr, "walk of %s met %" PRIu64 " records, %" PRIu64 " expected\n", tag.c_str(), n, expected);
        std::exit(1);
    }
    return {seconds, cpu};
}

// How the process that measures a walk's peak finds its table.
enum class Layout { Relative, Absolute, AfterLargeBlock };
constexpr const char* kWalkPeakMode = "--walk-peak";

// In the process of its own: walks and prints the peak above its base in KiB.
int WalkPeakChild(const std::string& folder, const std::string& name, const std::string& tag, uint64_t count,
                  bool largeBlockFirst) {
    if (largeBlockFirst) {
        // Mapped on its own at first; freeing it raises the threshold to
        // its size (the allocator does so for blocks up to 32 MiB).
        std::vector<uint8_t> block(16u << 20, 1);
        std::vector<uint8_t>().swap(block);
    }
    const int64_t base = StatusKiB("VmRSS");
    ResetPeak();
    WalkAll(TableFiles::InFolder(folder, name), tag, count);
    std::printf("%" PRId64 "\n", StatusKiB("VmHWM") - base);
    return 0;
}

// The peak in MiB of one walk in a new process, or a negative number when it failed.
double WalkPeakMiB(const std::filesystem::path& folder, const std::string& name, const std::string& tag,
                   uint64_t count, Layout layout) {
    int out[2];
    if (::pipe(out) != 0) {
        return -1;
    }
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::string given = folder.string();
        if (layout == Layout::Relative) {
            if (::chdir(folder.parent_path().c_str()) != 0) {
                ::_exit(1);
            }
            given = folder.filename().string();
        }
        const std::string records = std::to_string(count);
        const char* large = layout == Layout::AfterLargeBlock ? "large" : "plain";
        const char* args[] = {"/proc/self/exe", kWalkPeakMode, given.c_str(), name.c_str(), tag.c_str(),
                              records.c_str(), large, nullptr};
        ::execv(args[0], const_cast<char* const*>(args));
        ::_exit(1);
    }
    ::close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        text.empty()) {
        return -1;
    }
    return static_cast<double>(std::strtoll(text.c_str(), nullptr, 10)) / 1024.0;
}

double SeekMicroseconds(const TableFiles& files, const std::string& tag, uint64_t count) {
    auto table = Table::Open(files, OpenMode::ReadOnly);
    table->SelectTag(tag);
    constexpr int kSeeks = 200000;
    uint64_t found = 0;
    // The pages on the way warm up first, as they would in a long-running reader.
    for (int round = 0; round < 2; ++round) {
        const Clock clock;
        for (int i = 0; i < kSeeks; ++i) {
            const uint64_t record = Mix(static_cast<uint64_t>(i) * 31 + static_cast<uint64_t>(round)) % count;
            const std::string key = tag == "Code_tag" ? Code(record) : Name(record);
            found += table->Seek(key) == xbase::SeekResult::Found;
        }
        if (round == 1) {
            if (found != 2 * kSeeks) {
                std::fprintf(stderr, "seeks found %" PRIu64 " of %d keys\n", found, 2 * kSeeks);
                std::exit(1);
            }
            return clock.Cpu() * 1e6 / kSeeks;
        }
    }
    return 0;
}

void Measure(const std::filesystem::path& folder, uint64_t count) {
    const std::string name = "scale" + std::to_string(count);
    const TableFiles files = TableFiles::InFolder(folder.string(), name);
    Clock clock;
    {
        auto table = Table::Create(files, kFields, kTags);
        for (uint64_t i = 0; i < count; ++i) {
            table->BeginAppend();
            table->SetInteger(0, static_cast<int64_t>(i + 1));
            table->SetRaw(1, Code(i));
            table->SetRaw(2, Name(i));
            table->Commit();
        }
        table->Close();
    }
    const double n = static_cast<double>(count);
    std::printf("%9" PRIu64 " records: appends %.0f/s by the wall clock, %.0f/s by CPU time (close included)\n", count,
                n / clock.Wall(), n / clock.Cpu());

    clock = Clock();
    Table::Open(files, OpenMode::ReadOnly)->Close();
    std::printf("%9" PRIu64 " records: open %.4f s\n", count, clock.Wall());

    const Walk scan = WalkAll(files, "", count);
    std::printf("%9" PRIu64 " records: record-order scan %.3f s (CPU %.3f s)\n", count, scan.seconds, scan.cpu);
    for (const auto& tag : kTags) {
        const Walk walk = WalkAll(files, tag.name, count);
        std::printf("%9" PRIu64 " records: walk %-8s %.3f s (CPU %.3f s) = %.1fx scan (CPU %.1fx)\n", count,
                    tag.name.c_str(), walk.seconds, walk.cpu, walk.seconds / scan.seconds, walk.cpu / scan.cpu);
    }
    for (const std::string tag : {"", "Id_tag", "Code_tag", "Name_tag"}) {
        const auto peak = [&](Layout layout) { return WalkPeakMiB(folder, name, tag, count, layout); };
        std::printf("%9" PRIu64 " records: %-13s peak above the base +%.1f MiB (folder relative), +%.1f MiB "
                    "(absolute), +%.1f MiB (absolute, after a large block was freed)\n",
                    count, tag.empty() ? "record order" : tag.c_str(), peak(Layout::Relative),
                    peak(Layout::Absolute), peak(Layout::AfterLargeBlock));
    }
    for (const char* tag : {"Code_tag", "Name_tag"}) {
        std::printf("%9" PRIu64 " records: seek %-8s %.2f us CPU\n", count, tag, SeekMicroseconds(files, tag, count));
    }
    std::fflush(stdout);

    const uint64_t more = std::max<uint64_t>(count / 10, 1);
    clock = Clock();
    double heldBack = 0;
    {
        auto table = Table::Open(files, OpenMode::ReadWrite);
        for (uint64_t i = count; i < count + more; ++i) {
            table->BeginAppend();
            table->SetInteger(0, static_cast<int64_t>(i + 1));
            table->SetRaw(1, Code(i));
            table->SetRaw(2, Name(i));
            table->Commit();
        }
        heldBack = clock.Wall();
        for (const char* tag : {"Id_tag", "Code_tag", "Name_tag"}) {
            table->SelectTag(tag);
            table->Top();
        }
        const double wall = clock.Wall();
        const double cpu = clock.Cpu();
        std::printf("%9" PRIu64 " records: %" PRIu64 " appends into the table %.0f/s by the wall clock, %.0f/s by CPU "
                    "time (index entries included; %.0f/s before they reach the tags)\n",
                    count, more, static_cast<double>(more) / wall, static_cast<double>(more) / cpu,
                    static_cast<double>(more) / heldBack);
        std::fflush(stdout);
        clock = Clock();
        table->Close();
    }
    std::printf("%9" PRIu64 " records: close after the appends %.3f s\n", count, clock.Wall());
    std::fflush(stdout);
    for (const std::string& path : {files.data, files.memo, files.index}) {
        std::filesystem::remove(path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::string(argv[1]) == kWalkPeakMode) {
        return WalkPeakChild(argv[2], argv[3], argv[4], std::strtoull(argv[5], nullptr, 10),
                             std::string(argv[6]) == "large");
    }
    std::vector<uint64_t> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty()) {
        sizes = {100000, 1000000};
    }
    const ScratchFolder folder("xbase-scale");
    for (const uint64_t count : sizes) {
        Measure(folder.Path(), count);
    }
    return 0;
}
