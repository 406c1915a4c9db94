// Downgrades a table of many records byte by byte (one field removed)
// next to coreutils "cp" and "sync" of the same data file, which is the
// floor: both read the whole file once, write about as much and make it
// durable.
//
// Usage: bench_table_downgrade [records (1000000)]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "base/Fraction.h"
#include "bench/ScratchFolder.h"
#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "codebase/DbfHeader.h"
#include "commands/database/downgrade/TableChangeEngine.h"

namespace {

const FieldInfo kDowngradeBenchFields[] = {{"Id", FieldInfo::Int32},
                                           {"Name", FieldInfo::Character, 52},
                                           {"Note", FieldInfo::Character, 20},
                                           {"Value", FieldInfo::Int32}};

// An empty table from the layer, then the records appended as raw bytes and
// the record count patched.
void WriteDowngradeBenchTable(const std::string& folder, uint32_t records) {
    {
        const StaticTableStructure structure(kDowngradeBenchFields, 4);
        auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        CodeBaseTableFactory factory(folder);
        auto table = factory.CreateTable(*environment, "t");
        table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
        table->CloseTable();
    }
    const std::string path = folder + "/t.d";
    std::ifstream in(path, std::ios::binary);
    const DbfHeader header = ReadDbfHeader(in);
    in.close();
    std::vector<uint8_t> bytes = header.GetBytes();
    bytes.resize(header.GetHeaderLength());
    for (int i = 0; i < 4; ++i) bytes[4 + i] = uint8_t(records >> (8 * i));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string record(header.GetRecordLength(), ' ');
    for (uint32_t i = 0; i < records; ++i) {
        record[1] = char(i & 0xFF);
        out.write(record.data(), std::streamsize(record.size()));
    }
}

double DowngradeBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t records = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 1000000;
    ScratchFolder folder("bench-downgrade");
    const std::string path = folder.Path().string();
    WriteDowngradeBenchTable(path, records);
    std::filesystem::create_directories(path + "/out");

    auto start = std::chrono::steady_clock::now();
    // Our output is flushed to the disk before it is renamed into place, so
    // the peer syncs its copy too.
    const std::string copy =
        "cp " + path + "/t.d " + path + "/copy.d && sync " + path + "/copy.d";
    if (std::system(copy.c_str()) != 0) return 1;
    const double cpSeconds = DowngradeBenchSeconds(start);

    start = std::chrono::steady_clock::now();
    std::cout.setstate(std::ios::failbit);  // the engine's progress lines
    cloud::RewriteTable(path, path + "/out", "t", {cloud::MakeRemoveChange("Note")});
    std::cout.clear();
    const double oursSeconds = DowngradeBenchSeconds(start);

    std::printf("records %u  cp %.3f s  downgrade %.3f s  ratio %.2f\n", records, cpSeconds,
                oursSeconds, oursSeconds / cpSeconds);
    return 0;
}
