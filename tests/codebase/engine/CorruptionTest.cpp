// Damaged files: every open and every read either works or fails with an
// engine error naming the damage; nothing crashes (the tests run under
// AddressSanitizer) and a damaged index is rebuilt.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"

namespace xbase {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

const std::vector<FieldDefinition> kFields = {{"Id", 'I', 0}, {"Name", 'C', 10}, {"Count", 'N', 6}, {"Notes", 'M', 0}};
const std::vector<TagDefinition> kTags = {{"Id_tag", "ASCEND(Id)", ".NOT. DELETED()", true, false},
                                    {"Name_tag", "UPPER(Name)+STR(Count,6,0)", "", false, false}};

void Build(const TableFiles& files) {
    auto table = Table::Create(files, kFields, kTags);
    for (int i = 0; i < 120; ++i) {
        table->BeginAppend();
        table->SetInteger(0, i);
        table->SetRaw(1, "n" + std::to_string(i * 7 % 13));
        table->SetInteger(2, i % 17);
        table->SetMemo(3, std::string(static_cast<size_t>(i % 5) * 40, 'm'));
        table->Commit();
    }
}

// Opens and reads everything; returns the engine error code, 0 when all went well.
int32_t OpenAndScan(const TableFiles& files, OpenMode mode) {
    try {
        auto table = Table::Open(files, mode);
        for (const char* tag : {"", "Id_tag", "Name_tag"}) {
            if (*tag != 0 && !table->HasTag(tag)) {
                continue;
            }
            table->SelectTag(tag);
            for (bool ok = table->Top(); ok; ok = table->Skip()) {
                for (int field = 0; field < 3; ++field) {
                    table->GetRaw(field);
                }
                table->GetInteger(0);
                table->GetInteger(2);
                table->GetMemo(3);
            }
        }
        return 0;
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()), "");
        return e.Code();
    }
}

TEST(CorruptionTest, DamagedHeadersAreReportedWithTheirCause) {
    struct Case {
        const char* what;
        const char* file;
        std::function<void(std::vector<uint8_t>&)> damage;
        ErrorCode expected;
    };
    const Case cases[] = {
        {"header length too small", "t.d", [](auto& b) { StoreLe16(b.data() + 8, 20); }, ErrorCode::DataCorrupt},
        {"header length beyond the file", "t.d", [](auto& b) { StoreLe16(b.data() + 8, 60000); }, ErrorCode::DataCorrupt},
        {"record length differs from fields", "t.d", [](auto& b) { StoreLe16(b.data() + 10, 99); }, ErrorCode::DataCorrupt},
        {"no terminator", "t.d", [](auto& b) { b[32 + 4 * 32] = 'X'; }, ErrorCode::DataCorrupt},
        {"bad type letter", "t.d", [](auto& b) { b[32 + 11] = '?'; }, ErrorCode::DataCorrupt},
        {"integer width", "t.d", [](auto& b) { b[32 + 16] = 5; }, ErrorCode::DataCorrupt},
        {"empty name", "t.d", [](auto& b) { b[32] = 0; }, ErrorCode::DataCorrupt},
        {"encrypted", "t.d", [](auto& b) { b[15] = 1; }, ErrorCode::Encrypted},
        {"deletion mark", "t.d", [](auto& b) { b[LoadLe16(b.data() + 8) + 3 * 25] = 'Q'; }, ErrorCode::DataCorrupt},
        {"numeric text", "t.d", [](auto& b) { b[LoadLe16(b.data() + 8) + 2 * 25 + 16] = 'z'; }, ErrorCode::DataCorrupt},
        {"truncated header", "t.d", [](auto& b) { b.resize(40); }, ErrorCode::DataCorrupt},
        {"memo block size zero", "t.e", [](auto& b) { StoreBe16(b.data() + 6, 0); }, ErrorCode::MemoCorrupt},
        {"memo next free inside header", "t.e", [](auto& b) { StoreBe32(b.data(), 3); }, ErrorCode::MemoCorrupt},
        {"memo length beyond the file", "t.e", [](auto& b) { StoreBe32(b.data() + 8 * 64 + 4, 1u << 30); }, ErrorCode::MemoCorrupt},
        {"memo header cut", "t.e", [](auto& b) { b.resize(100); }, ErrorCode::MemoCorrupt},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        Build(folder.Table("t"));
        std::vector<uint8_t> bytes = ReadBytes(folder.File(c.file));
        c.damage(bytes);
        WriteBytes(folder.File(c.file), bytes);
        EXPECT_EQ(OpenAndScan(folder.Table("t"), OpenMode::ReadOnly), static_cast<int32_t>(c.expected)) << c.what;
    }
}

TEST(CorruptionTest, RandomDamageNeverCrashes) {
    TempFolder pristine;
    Build(pristine.Table("t"));
    const char* names[] = {"t.d", "t.e", "t.x"};
    std::vector<std::vector<uint8_t>> originals;
    for (const char* name : names) {
        originals.push_back(ReadBytes(pristine.File(name)));
    }
    std::mt19937 random(20261213);
    int failures = 0;
    for (int round = 0; round < 150; ++round) {
        TempFolder folder;
        const size_t target = static_cast<size_t>(round % 3);
        for (size_t i = 0; i < 3; ++i) {
            std::vector<uint8_t> bytes = originals[i];
            if (i == target) {
                // Damage concentrated where the structure is: the first pages.
                const size_t span = std::min<size_t>(bytes.size(), round % 2 ? 2048 : bytes.size());
                const int flips = 1 + static_cast<int>(random() % 8);
                for (int f = 0; f < flips; ++f) {
                    bytes[random() % span] ^= static_cast<uint8_t>(1 + random() % 255);
                }
                if (random() % 5 == 0) {
                    bytes.resize(random() % bytes.size());
                }
            }
            WriteBytes(folder.File(names[i]), bytes);
        }
        for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
            const int32_t code = OpenAndScan(folder.Table("t"), mode);
            if (code != 0) {
                ++failures;
            }
            if (target == 2) {
                // Index damage is always repaired by a rebuild.
                EXPECT_EQ(code, 0) << "round " << round;
            }
        }
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace xbase
