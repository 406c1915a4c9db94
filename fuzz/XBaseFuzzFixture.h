// The table the xBase fuzz targets damage: made once in memory by the
// engine itself; each target replaces one of its files by the input and
// then opens, walks and reads the table as the table layer would.
// XBASE_FUZZ_SEEDS=<folder> writes the pristine files there (the seeds).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"
#include "tests/support/MemoryFileSystem.h"

namespace xbasefuzz {

inline const xbase::TableFiles& Files() {
    static const xbase::TableFiles files = xbase::TableFiles::InFolder("/fuzz", "t");
    return files;
}

// The pristine files: data, memo, index.
struct Pristine {
    std::vector<uint8_t> data, memo, index;
};

inline const Pristine& MakePristine() {
    static const Pristine pristine = [] {
        xbase::MemoryFileSystem fileSystem;
        const std::vector<xbase::FieldDefinition> fields = {
            {"Id", 'I', 0}, {"Name", 'C', 10}, {"Count", 'N', 6}, {"Ratio", 'B', 0}, {"Notes", 'M', 0}};
        const std::vector<xbase::TagDefinition> tags = {
            {"Id_tag", "ASCEND(Id)", ".NOT. DELETED()", true, false},
            {"Name_tag", "UPPER(Name)+STR(Count,6,0)", "", false, false},
            {"Ratio_desc", "Ratio", "Count > 3", false, true}};
        {
            auto table = xbase::Table::Create(Files(), fields, tags, fileSystem);
            for (int i = 0; i < 60; ++i) {
                table->BeginAppend();
                table->SetInteger(0, i * 7 % 61);
                table->SetRaw(1, "n" + std::to_string(i * 5 % 13));
                table->SetInteger(2, i % 9);
                table->SetDouble(3, i / 4.0 - 3);
                table->SetMemo(4, std::string(static_cast<size_t>(i % 4) * 30, static_cast<char>('a' + i % 26)));
                table->Commit();
                if (i % 10 == 9) {
                    table->Delete();
                }
            }
        }
        Pristine made{fileSystem.Get(Files().data), fileSystem.Get(Files().memo), fileSystem.Get(Files().index)};
        if (const char* folder = std::getenv("XBASE_FUZZ_SEEDS")) {
            const auto save = [&](const char* name, const std::vector<uint8_t>& bytes) {
                std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            };
            save("t.d", made.data);
            save("t.e", made.memo);
            save("t.x", made.index);
        }
        return made;
    }();
    return pristine;
}

// The records a data file's bytes hold, by its header's lengths; what a
// walk reads must lie within them.
inline uint64_t RecordsHeld(const std::vector<uint8_t>& data) {
    if (data.size() < 12) {
        return 0;
    }
    const uint64_t header = data[8] | uint64_t{data[9]} << 8;
    const uint64_t length = data[10] | uint64_t{data[11]} << 8;
    return length == 0 || data.size() < header ? 0 : (data.size() - header) / length;
}

// Opens the table in the mode, walks record order and every tag both ways
// reading every field, and seeks in every tag. Engine errors are the
// expected outcome of damage; what the engine reports instead must hold
// (abort otherwise):
// - a walk never comes back to a record nor visits more than the record
//   count, and never lands on a record the data file does not hold;
// - no memo value is longer than the memo file;
// - a walk forward and a walk back that both end without an error (and
//   without a repair between them) visit the same records, in reverse.
inline void OpenAndScan(xbase::MemoryFileSystem& fileSystem, xbase::OpenMode mode) {
    try {
        auto table = xbase::Table::Open(Files(), mode, fileSystem);
        const uint64_t held = RecordsHeld(fileSystem.Get(Files().data));
        const uint64_t memoBytes = fileSystem.Get(Files().memo).size();
        std::vector<std::string> tags{""};
        for (const xbase::TagDefinition& tag : table->Tags()) {
            tags.push_back(tag.name);
        }
        for (const std::string& tag : tags) {
            table->SelectTag(tag);
            std::vector<uint32_t> walked[2];
            const std::string repairsBefore = table->Repairs();
            for (const int direction : {1, -1}) {
                std::vector<uint32_t>& order = walked[direction > 0 ? 0 : 1];
                std::set<uint32_t> visited;
                try {
                    for (bool ok = direction > 0 ? table->Top() : table->Bottom(); ok; ok = table->Skip(direction)) {
                        if (!visited.insert(table->RecNo()).second || visited.size() > table->RecordCount() ||
                            table->RecNo() > held) {
                            std::abort();
                        }
                        order.push_back(table->RecNo());
                        for (size_t field = 0; field < table->Fields().size(); ++field) {
                            const int f = static_cast<int>(field);
                            const char type = table->Fields()[field].type;
                            try {
                                table->GetRaw(f);
                                if (type == 'I' || type == 'N' || type == 'B') {
                                    table->GetInteger(f);
                                    table->GetDouble(f);
                                } else if (type == 'M' && table->GetMemo(f).size() > memoBytes) {
                                    std::abort();
                                }
                            } catch (const xbase::EngineError&) {
                                // a damaged value: the walk goes on
                            }
                        }
                    }
                } catch (const xbase::EngineError&) {
                    order = {0};  // ended in an error: nothing to compare
                }
            }
            const bool compared = walked[0] != std::vector<uint32_t>{0} && walked[1] != std::vector<uint32_t>{0} &&
                                  table->Repairs() == repairsBefore;
            if (compared && !std::equal(walked[0].begin(), walked[0].end(), walked[1].rbegin(), walked[1].rend())) {
                std::abort();
            }
            if (!tag.empty()) {
                for (const char* key : {"", "N1", "\x80", "\xFF\xFF"}) {
                    table->Seek(key);
                }
            }
        }
    } catch (const xbase::EngineError&) {
        // refused with a clear error
    }
}

// Puts the pristine files with one of them replaced by the input, then
// opens read-only, writable (which repairs) and read-only again.
inline void RunWithReplaced(const std::string& which, const uint8_t* data, size_t size) {
    const Pristine& pristine = MakePristine();
    // A damaged length word may ask for a file of gigabytes: refused as a
    // full disk would refuse it.
    xbase::MemoryFileSystem fileSystem(uint64_t{64} << 20);
    const std::vector<uint8_t> input(data, data + size);
    fileSystem.Put(Files().data, which == "data" ? input : pristine.data);
    fileSystem.Put(Files().memo, which == "memo" ? input : pristine.memo);
    fileSystem.Put(Files().index, which == "index" ? input : pristine.index);
    OpenAndScan(fileSystem, xbase::OpenMode::ReadOnly);
    OpenAndScan(fileSystem, xbase::OpenMode::ReadWrite);
    OpenAndScan(fileSystem, xbase::OpenMode::ReadOnly);
}

}  // namespace xbasefuzz
