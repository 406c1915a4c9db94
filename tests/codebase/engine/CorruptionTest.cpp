// Damaged files: every open and every read either works or fails with an
// engine error naming the damage; nothing crashes (the tests run under
// AddressSanitizer) and a damaged index is rebuilt.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "IndexBytes.h"
#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"

namespace xbase {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// On disk, Id takes 4 bytes and the memo reference 4, while Name, Count and Total take their given
// widths.
const std::vector<FieldDefinition> kCorruptionFields = {
    {"Id", 'I', 0}, {"Name", 'C', 10}, {"Count", 'N', 6}, {"Notes", 'M', 0}, {"Total", 'N', 20}};
const std::vector<TagDefinition> kCorruptionTags = {{"Id_tag", "ASCEND(Id)", ".NOT. DELETED()", true, false},
                                    {"Name_tag", "UPPER(Name)+STR(Count,6,0)", "", false, false}};
// The 1 is the deletion mark. With the other widths this makes 45, the figure the header-length
// messages below expect.
constexpr size_t kRecordLength = 1 + 4 + 10 + 6 + 4 + 20;
// Total starts 25 bytes into a record, after the mark (1), Id (4), Name (10), Count (6) and Notes
// (4).
constexpr size_t kTotalOffset = 1 + 4 + 10 + 6 + 4;
// This is a return value of OpenAndScan distinct from 0, which means success.
constexpr int32_t kEndlessWalk = 1;

void Build(const TableFiles& files) {
    auto table = Table::Create(files, kCorruptionFields, kCorruptionTags);
    // There are 120 records. Names repeat with i*7%13, so Name_tag has equal keys. Memos run from
    // 0 to 160 characters. Records with i%10 == 9 (record numbers 10, 20 and so on) are deleted,
    // so Id_tag's filter leaves them out.
    for (int i = 0; i < 120; ++i) {
        table->BeginAppend();
        table->SetInteger(0, i);
        table->SetRaw(1, "n" + std::to_string(i * 7 % 13));
        table->SetInteger(2, i % 17);
        table->SetMemo(3, std::string(static_cast<size_t>(i % 5) * 40, 'm'));
        // The ends of the range, written by the engine itself, are read back too.
        table->SetInteger(4, i == 0   ? std::numeric_limits<int64_t>::min()
                             : i == 1 ? std::numeric_limits<int64_t>::max()
                                      : (i - 60) * int64_t{76543210987654});
        table->Commit();
        if (i % 10 == 9) {
            table->Delete();
        }
    }
}

size_t RecordOffset(const std::vector<uint8_t>& data, size_t record) {
    // The data start is the 16-bit little-endian header length at byte 8, and records are counted
    // from zero. For example, record 3 starts at the header length plus 135.
    return LoadLe16(data.data() + 8) + record * kRecordLength;
}

void PutText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text) {
    // The text is copied over existing bytes without bounds checks, so the caller keeps it inside
    // the record.
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Opens and reads everything, walking every tag both ways; returns the
// engine error code, 0 when all went well, kEndlessWalk when a walk went
// past the record count or came back to a record.
int32_t OpenAndScan(const TableFiles& files, OpenMode mode, std::string* repairs = nullptr) {
    try {
        auto table = Table::Open(files, mode);
        // The empty tag selects natural record order. Tags the open lost are skipped rather than
        // failed.
        for (const char* tag : {"", "Id_tag", "Name_tag"}) {
            if (*tag != 0 && !table->HasTag(tag)) {
                continue;
            }
            table->SelectTag(tag);
            for (const int direction : {1, -1}) {
                std::set<uint32_t> visited;
                for (bool ok = direction > 0 ? table->Top() : table->Bottom(); ok; ok = table->Skip(direction)) {
                    // A walk fails once it returns to a record or visits more records than
                    // RecordCount, so a damaged index cannot loop forever.
                    if (!visited.insert(table->RecNo()).second || visited.size() > table->RecordCount()) {
                        ADD_FAILURE() << "walk of tag \"" << tag << "\" comes back to record " << table->RecNo();
                        return kEndlessWalk;
                    }
                    // Reading raw and typed values forces every field to be decoded, so bad
                    // contents surface as an EngineError inside the scan.
                    for (int field = 0; field < 3; ++field) {
                        table->GetRaw(field);
                    }
                    table->GetInteger(0);
                    table->GetInteger(2);
                    table->GetInteger(4);
                    table->GetMemo(3);
                }
            }
        }
        // The repair report is taken only after a scan without errors.
        if (repairs != nullptr) {
            *repairs = table->Repairs();
        }
        return 0;
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()), "");
        return e.Code();
    }
}

TEST(CorruptionTest, DamagedFilesAreReportedWithTheirCauseOrRepaired) {
    struct Case {
        const char* what;
        const char* file;
        std::function<void(std::vector<uint8_t>&)> damage;
        ErrorCode expected;  // from a read-only open, a writable one, and a read-only one after it
        const char* repair = nullptr;  // part of the repair report when the table opens
    };
    const auto nameTag = [](const std::vector<uint8_t>& b) { return test::LeafEntries(b, "Name_tag"); };
    const auto idTag = [](const std::vector<uint8_t>& b) { return test::LeafEntries(b, "Id_tag"); };
    const auto lastKeyByte = [](const test::LeafEntry& e) { return e.key + e.stored - 1; };
    // Code 0 is the same value OpenAndScan returns on success, so a repaired table is expected to
    // scan cleanly.
    const ErrorCode kRepaired = static_cast<ErrorCode>(0);
    // Descriptors are 32 bytes each after a 32-byte header, so the terminator for five fields sits
    // at 192, and byte 32+11 and byte 32+16 lie in the first descriptor. Record offset 16 falls
    // inside Count, which spans 15 to 20. Each out-of-range text fills Total's full 20 characters.
    const Case cases[] = {
        {"header length too small", "t.d", [](auto& b) { StoreLe16(b.data() + 8, 20); }, ErrorCode::DataCorrupt},
        {"header length beyond the file", "t.d", [](auto& b) { StoreLe16(b.data() + 8, 60000); }, ErrorCode::DataCorrupt},
        {"record length differs from fields", "t.d", [](auto& b) { StoreLe16(b.data() + 10, 99); }, ErrorCode::DataCorrupt},
        {"no terminator", "t.d", [](auto& b) { b[32 + 5 * 32] = 'X'; }, ErrorCode::DataCorrupt},
        {"bad type letter", "t.d", [](auto& b) { b[32 + 11] = '?'; }, ErrorCode::DataCorrupt},
        {"integer width", "t.d", [](auto& b) { b[32 + 16] = 5; }, ErrorCode::DataCorrupt},
        {"empty name", "t.d", [](auto& b) { b[32] = 0; }, ErrorCode::DataCorrupt},
        {"encrypted", "t.d", [](auto& b) { b[15] = 1; }, ErrorCode::Encrypted},
        {"deletion mark", "t.d", [](auto& b) { b[RecordOffset(b, 3)] = 'Q'; }, ErrorCode::DataCorrupt},
        {"numeric text", "t.d", [](auto& b) { b[RecordOffset(b, 2) + 16] = 'z'; }, ErrorCode::DataCorrupt},
        {"numeric text beyond 64 bits", "t.d",
         [](auto& b) { PutText(b, RecordOffset(b, 5) + kTotalOffset, "99999999999999999999"); }, ErrorCode::FieldValue},
        {"numeric text one below the 64-bit range", "t.d",
         [](auto& b) { PutText(b, RecordOffset(b, 5) + kTotalOffset, "-9223372036854775809"); }, ErrorCode::FieldValue},
        {"numeric text one above the 64-bit range", "t.d",
         [](auto& b) { PutText(b, RecordOffset(b, 5) + kTotalOffset, " 9223372036854775808"); }, ErrorCode::FieldValue},
        {"truncated header", "t.d", [](auto& b) { b.resize(40); }, ErrorCode::DataCorrupt},
        {"memo block size zero", "t.e", [](auto& b) { StoreBe16(b.data() + 6, 0); }, ErrorCode::MemoCorrupt},
        {"memo next free inside header", "t.e", [](auto& b) { StoreBe32(b.data(), 3); }, ErrorCode::MemoCorrupt},
        {"memo length beyond the file", "t.e", [](auto& b) { StoreBe32(b.data() + 8 * 64 + 4, 1u << 30); }, ErrorCode::MemoCorrupt},
        {"memo header cut", "t.e", [](auto& b) { b.resize(100); }, ErrorCode::MemoCorrupt},
        {"memo file cut inside its last memo", "t.e", [](auto& b) { b.resize(b.size() - 100); }, ErrorCode::MemoCorrupt},
        {"memo file cut inside its second memo", "t.e", [](auto& b) { b.resize(512 + 64 + 70); }, ErrorCode::MemoCorrupt},
        {"memo file cut at a block boundary", "t.e", [](auto& b) { b.resize(b.size() - 64 * 5); }, ErrorCode::MemoCorrupt},
        {"index key byte changed", "t.x", [&](auto& b) { ++b[lastKeyByte(nameTag(b)[0])]; }, kRepaired,
         "does not match its checksum"},
        {"index key raised above its record's, no checksum", "t.x",
         [&](auto& b) {
             // Without the checksum, the changed key is found only when a walk compares it with
             // its record, so the tag is rebuilt instead of rejected.
             test::DropChecksum(b);
             ++b[lastKeyByte(nameTag(b)[0])];
         },
         kRepaired, "tag NAME_TAG rebuilt"},
        {"index key lowered below its record's, no checksum", "t.x",
         [&](auto& b) {
             test::DropChecksum(b);
             --b[lastKeyByte(nameTag(b).back())];
         },
         kRepaired, "tag NAME_TAG rebuilt"},
        {"index entry names a record its filter leaves out, no checksum", "t.x",
         [&](auto& b) {
             test::DropChecksum(b);
             // Record 10 was built from i = 9 and is deleted, so the ".NOT. DELETED()" filter
             // should never index it.
             test::SetRecno(b, idTag(b)[20], 10);
         },
         kRepaired, "tag ID_TAG rebuilt"},
        {"index entry names a record of another entry, no checksum", "t.x",
         [&](auto& b) {
             test::DropChecksum(b);
             test::SetRecno(b, idTag(b)[20], 1);
         },
         // Found when a walk lands on record 1 through the other entry's key.
         kRepaired, "tag ID_TAG rebuilt (it holds an entry that record 1 does not match)"},
    };
    // Every case starts from fresh files. Passes run read-only, then writable, then read-only
    // again, and each must give the expected code.
    for (const Case& c : cases) {
        TempFolder folder;
        Build(folder.Table("t"));
        std::vector<uint8_t> bytes = ReadBytes(folder.File(c.file));
        c.damage(bytes);
        WriteBytes(folder.File(c.file), bytes);
        for (int pass = 0; pass < 3; ++pass) {
            const OpenMode mode = pass == 1 ? OpenMode::ReadWrite : OpenMode::ReadOnly;
            std::string repairs;
            EXPECT_EQ(OpenAndScan(folder.Table("t"), mode, &repairs), static_cast<int32_t>(c.expected))
                << c.what << " (pass " << pass << ")";
            // Only the first read-only pass must report the repair. After the writable pass has
            // saved the rebuilt index, the last pass must report nothing.
            if (c.repair != nullptr && pass == 0) {
                EXPECT_NE(repairs.find(c.repair), std::string::npos) << c.what << ": " << repairs;
            }
            if (c.repair != nullptr && pass == 2) {
                EXPECT_EQ(repairs, "") << c.what << ": the writable open saves the rebuilt index";
            }
        }
    }
}

// A damaged table header is named by what is wrong with it, not by a
// later check that trips over the consequences.
TEST(CorruptionTest, ADamagedTableHeaderIsReportedWithItsOwnCause) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string cause;
    };
    const Case cases[] = {
        {"header length too small", [](auto& b) { StoreLe16(b.data() + 8, 20); }, "header length 20 too small"},
        {"record length far off", [](auto& b) { StoreLe16(b.data() + 10, 99); },
         "record length 99 does not match the fields (45)"},
        {"record length one short", [](auto& b) { StoreLe16(b.data() + 10, kRecordLength - 1); },
         "record length 44 does not match the fields (45)"},
        {"record length one long", [](auto& b) { StoreLe16(b.data() + 10, kRecordLength + 1); },
         "record length 46 does not match the fields (45)"},
        {"terminator missing where the header ends",
         [](auto& b) {
             // The header length is set to end just past the overwritten terminator, 193 bytes.
             // The missing terminator is then reported as such, whereas the next case, which keeps
             // the length, reads 'X' as a field name.
             b[32 + 5 * 32] = 'X';
             StoreLe16(b.data() + 8, 32 + 5 * 32 + 1);
         },
         "no field descriptor terminator"},
        {"terminator taken for a descriptor", [](auto& b) { b[32 + 5 * 32] = 'X'; }, "field \"X\" has an invalid type"},
        {"bad type letter", [](auto& b) { b[32 + 11] = '?'; }, "field \"ID\" has an invalid type"},
        {"integer width", [](auto& b) { b[32 + 16] = 5; }, "field \"ID\" has an invalid width 5"},
        {"empty name", [](auto& b) { b[32] = 0; }, "field descriptor 1 has an invalid name"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        Build(folder.Table("t"));
        std::vector<uint8_t> bytes = ReadBytes(folder.File("t.d"));
        c.damage(bytes);
        WriteBytes(folder.File("t.d"), bytes);
        // Both open modes must fail with DataCorrupt and a message containing the specific cause.
        for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
            try {
                const auto table = Table::Open(folder.Table("t"), mode);
                ADD_FAILURE() << c.what << ": the table opened with " << table->RecordCount() << " records";
            } catch (const EngineError& e) {
                EXPECT_EQ(e.Code(), static_cast<int32_t>(ErrorCode::DataCorrupt)) << c.what;
                EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << c.what << ": " << e.what();
            }
        }
    }
}

TEST(CorruptionTest, AMemoNextFreeBlockBeyondTheFileNeverGrowsIt) {
    // Both a near-maximum next-free word and a merely too-large one are stored big-endian at the
    // start of the memo file.
    for (const uint32_t word : {0xFFFFFFF0u, 100000u}) {
        TempFolder folder;
        Build(folder.Table("t"));
        std::vector<uint8_t> bytes = ReadBytes(folder.File("t.e"));
        const size_t size = bytes.size();
        StoreBe32(bytes.data(), word);
        WriteBytes(folder.File("t.e"), bytes);
        // A read-only open still reads every memo. The writable open reports the bad word and
        // corrects it without growing the file to reach that block.
        EXPECT_EQ(OpenAndScan(folder.Table("t"), OpenMode::ReadOnly), 0) << word;
        std::string repairs;
        EXPECT_EQ(OpenAndScan(folder.Table("t"), OpenMode::ReadWrite, &repairs), 0) << word;
        EXPECT_NE(repairs.find("next free block " + std::to_string(word) + " lies beyond the end of the file"),
                  std::string::npos)
            << repairs;
        EXPECT_EQ(ReadBytes(folder.File("t.e")).size(), size) << word;
        {
            auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
            EXPECT_EQ(table->Repairs(), "");
            table->BeginAppend();
            table->SetInteger(0, 1000);
            table->SetMemo(3, std::string(100, 'z'));
            table->Commit();
        }
        // Once the word is corrected, a new 100-character memo goes at the real end of the file
        // and adds exactly two 64-byte blocks.
        EXPECT_EQ(ReadBytes(folder.File("t.e")).size(), size + 2 * 64) << word;
        EXPECT_EQ(OpenAndScan(folder.Table("t"), OpenMode::ReadOnly), 0) << word;
        auto table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
        ASSERT_TRUE(table->Go(table->RecordCount()));
        EXPECT_EQ(table->GetMemo(3), std::string(100, 'z'));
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
    // A fixed seed makes every round reproducible.
    std::mt19937 random(20261213);
    int failures = 0;
    for (int round = 0; round < 150; ++round) {
        TempFolder folder;
        // The damaged file rotates over data, memo and index with round%3, and the other two files
        // are written unchanged.
        const size_t target = static_cast<size_t>(round % 3);
        for (size_t i = 0; i < 3; ++i) {
            std::vector<uint8_t> bytes = originals[i];
            if (i == target) {
                // Damage concentrated where the structure is: the first pages.
                const size_t span = std::min<size_t>(bytes.size(), round % 2 ? 2048 : bytes.size());
                const int flips = 1 + static_cast<int>(random() % 8);
                for (int f = 0; f < flips; ++f) {
                    // The XOR mask is never zero, so each flip changes its byte. Odd rounds
                    // confine the flips to the first 2048 bytes.
                    bytes[random() % span] ^= static_cast<uint8_t>(1 + random() % 255);
                }
                if (random() % 5 == 0) {
                    // About one round in five also truncates the file to a random length below its
                    // size, which may be zero.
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
            // With only the index damaged, the data and memo files are intact, so the open must
            // rebuild the index and scan cleanly.
            if (target == 2) {
                // Index damage is always repaired by a rebuild.
                EXPECT_EQ(code, 0) << "round " << round;
            }
        }
    }
    // At least one error across the rounds shows the damage actually reached checked structures.
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace xbase
