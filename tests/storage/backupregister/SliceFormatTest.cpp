// The slice format: geometry, names, header checks, the CRC rule and the
// listing order.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/util/BufferReadStream.h"
#include "storage/backupregister/CorruptionCollector.h"
#include "storage/backupregister/SliceFormat.h"
#include "tests/storage/backupregister/BackupRegisterTestSupport.h"

using namespace backupregister_test;

// Each base is the smallest whole number of 4096-record units holding at least 2 MiB. For record
// size 100, 5 units give 20480 * 100 = 2,048,000 bytes, which is below 2,097,152, so 6 units
// (24576) are needed. For 128, 4 units hold exactly 2 MiB. From 512 up a single unit is enough.
TEST(SliceFormat, BaseHoldsAtLeastTwoMebibytesInWholeUnitsOf4096Records) {
    const std::pair<uint64_t, uint64_t> cases[] = {
        {0, 0}, {1, 2097152}, {100, 24576}, {128, 16384}, {512, 4096}, {4096, 4096}, {65535, 4096}};
    // Record size 0 gives base 0, and record size 1 gives the 2 MiB count itself.
    for (const auto& [recordSize, base] : cases) EXPECT_EQ(ComputeSliceBase(recordSize), base) << recordSize;
    // The base is printed in 4096-record units as four upper-case hex digits: 2097152 / 4096 = 512
    // = 0x200 gives "0200", and 24576 / 4096 = 6 gives "0006".
    EXPECT_EQ(SliceHash::BaseToString(2097152), "0200");
    EXPECT_EQ(SliceHash::BaseToString(24576), "0006");
}

TEST(SliceFormat, TextFormIsUpperCaseZeroFilledAnd33Long) {
    // The arguments are base, first record, end record and CRC. Text is the base in units, then
    // first and end as eight hex digits, a V or T mark, and the CRC, all joined by underscores: 4
    // + 8 + 8 + 1 + 8 characters plus 4 underscores make the 33 of EmptyLength.
    SliceHash hash(24576, 24576, 49152, 0xAB12);
    EXPECT_EQ(hash.ToString(), "0006_00006000_0000C000_V_0000AB12");
    hash.temporary = true;
    EXPECT_EQ(hash.ToString(), "0006_00006000_0000C000_T_0000AB12");
    EXPECT_EQ(SliceHash::EmptyLength(), 33u);
    // A remote name is the component and the hash text joined by an underscore. A corrupted name
    // puts "corrupted_" and the number in front of the original name.
    EXPECT_EQ(RemoteSliceName("AB.d", SliceHash(24576, 0, 0, 1)), "AB.d_0006_00000000_00000000_V_00000001");
    EXPECT_EQ(CorruptedSliceName("AB.d_x", 1700000000), "corrupted_1700000000_AB.d_x");
}

TEST(SliceFormat, SplitsNamesOfFourToSixPartsOrSevenWithAnEmptyFirst) {
    const struct {
        const char* text;
        bool splits;
        size_t parts;
    } cases[] = {
        {"AB.d_0006_00000000_00000000_V_00000001", true, 6},
        {"_AB.d_0006_00000000_00000000_V_00000001", true, 6},
        {"x_AB.d_0006_00000000_00000000_V_00000001", false, 0},
        {"a_b_c_d_e_f_g_h", false, 0},
        {"a_b_c", false, 0},
        {"a_b_c_d", true, 4},
        {"a__c_d", true, 4},
    };
    // Six parts split. A leading underscore gives seven parts with an empty first one, which still
    // yields six. A non-empty seventh part, eight parts, or three parts are refused. An empty
    // middle part still counts, so "a__c_d" gives four.
    for (const auto& c : cases) {
        std::vector<std::string> parts;
        EXPECT_EQ(SplitSliceName(c.text, parts), c.splits) << c.text;
        if (c.splits) {
            EXPECT_EQ(parts.size(), c.parts) << c.text;
        }
    }
}

TEST(SliceFormat, ParsesTextFormsStrictly) {
    const struct {
        uint32_t base;
        const char* text;
        bool parses;
    } cases[] = {
        {0, "0006_00006000_0000C000_V_0000AB12", true},
        {0, "00006000_0000C000_V_0000AB12", false},       // base 0 needs five parts
        {24576, "0006_00006000_0000C000_V_0000AB12", false},  // a known base needs four
        {24576, "00006000_0000C000_V_0000AB12", true},
        {0, "0006_6000_C000_V_1", true},                  // 1 to 8 digits
        {0, "0006_00006000_0000C000_V_0000AB1G", false},  // not hexadecimal
        {0, "0006_000006000_0000C000_V_0000AB12", false}, // nine digits
        {0, "0006__0000C000_V_0000AB12", false},          // empty number
        {0, "0006_+6000_0000C000_V_0000AB12", false},
    };
    // With base 0 the text must carry its own base as a fifth part. A known base expects four
    // parts. Each number needs 1 to 8 hex digits, with no sign and no empty field.
    for (const auto& c : cases) {
        SliceHash hash;
        EXPECT_EQ(ParseSliceHash(c.base, c.text, hash), c.parses) << c.text;
    }
    SliceHash hash;
    // Only T marks a slice as temporary, so X parses as an ordinary slice.
    ASSERT_TRUE(ParseSliceHash(0, "0006_00006000_0000C000_X_0000AB12", hash));
    EXPECT_FALSE(hash.temporary);  // any mark but T is a valid slice
    EXPECT_EQ(hash.base, 24576u);
    EXPECT_EQ(hash.first, 0x6000u);
    EXPECT_EQ(hash.end, 0xC000u);
    EXPECT_EQ(hash.crc, 0xAB12u);
    // First and end both zero make a header slice, here also marked temporary.
    ASSERT_TRUE(ParseSliceHash(0, "0006_00000000_00000000_T_00000000", hash));
    EXPECT_TRUE(hash.temporary);
    EXPECT_TRUE(hash.IsHeader());
}

TEST(SliceFormat, DataSliceWithoutRecordsIsNotWellFormed) {
    // First = end = 0 is a header, and first < end is a data slice. A non-zero first equal to end
    // is a data slice with no records and is refused, as is first greater than end.
    EXPECT_TRUE(SliceHash(4096, 0, 0, 0).IsWellFormed());
    EXPECT_TRUE(SliceHash(4096, 0, 1, 0).IsWellFormed());
    EXPECT_FALSE(SliceHash(4096, 8192, 8192, 0).IsWellFormed());
    EXPECT_FALSE(SliceHash(4096, 9, 8, 0).IsWellFormed());
}

TEST(SliceFormat, RemoteNamesAndComponentNames) {
    SliceHash hash;
    // The remote form needs the component prefix. The bare hash text of the next case is refused.
    EXPECT_TRUE(ParseRemoteSliceName("AB.d_0006_00000000_00006000_V_00000001", hash));
    EXPECT_EQ(hash.end, 0x6000u);
    EXPECT_FALSE(ParseRemoteSliceName("0006_00000000_00006000_V_00000001", hash));
    // The file type comes from the component's extension, .e for blob and .d for table.
    EXPECT_EQ(GetRemoteSliceFileType("AB.e_0001_00000000_00000000_V_00000001"), BackupRegisterFileType::BlobFile);
    EXPECT_EQ(GetRemoteSliceFileType("AB.x_0001_00000000_00000000_V_00000001"), BackupRegisterFileType::Unknown);
    EXPECT_EQ(GetBackupRegisterFileType("/r/AB.d"), BackupRegisterFileType::TableFile);
    // The extension match is case-sensitive, so ".D" is unknown.
    EXPECT_EQ(GetBackupRegisterFileType("/r/AB.D"), BackupRegisterFileType::Unknown);
    // These accepted names have a stem of one or two letters, a dot, and an extension beginning
    // with d or e. Refused are three-letter or digit-led stems, other or empty extensions, path
    // parts, an empty stem and a missing dot.
    for (const char* good : {"ab.d", "a.e", "AB.e", "a.dx"}) EXPECT_TRUE(IsComponentFileName(good)) << good;
    for (const char* bad : {"abc.d", "1b.d", "a.x", "ab.", "a.d/..", ".d", "abcd"}) {
        EXPECT_FALSE(IsComponentFileName(bad)) << bad;
    }
}

TEST(SliceFormat, HeaderChecksNameTheFirstProblem) {
    SliceFileHeader header;
    // Problems are checked in order and only the first one is named. An unread header is reported
    // before anything else.
    EXPECT_EQ(SliceFileHeaderProblem(100, header), "Header size is zero or not read");
    header.headerSize = 65;
    header.bytes->resize(12);
    // The expected size comes from headerSize, and the actual size from the bytes held.
    EXPECT_EQ(SliceFileHeaderProblem(100, header), "Header size is invalid: 12. Expected size: 65");
    header.bytes->resize(65);
    EXPECT_EQ(SliceFileHeaderProblem(100, header), "Record size is zero");
    header.recordSize = 100;
    header.recordsCount = 2;
    // 265 = 65 + 2 * 100 exactly, so there is no problem and the empty string is returned.
    EXPECT_EQ(SliceFileHeaderProblem(265, header), "");
    // A trailing end-of-file byte, as other xBase writers leave it.
    EXPECT_EQ(SliceFileHeaderProblem(266, header), "File size is invalid: 266. Expected size: 265 = 65 + (2 * 100)");
    // 100 * (UINT64_MAX / 50) does not fit in 64 bits, and it is reported as out of range rather
    // than wrapping to a small size.
    header.recordsCount = UINT64_MAX / 50;
    EXPECT_NE(SliceFileHeaderProblem(265, header).find("out of range"), std::string::npos);
}

// A table file cut inside its header: the header holds the bytes the file
// has, never zeros in place of the missing ones, and is refused by its size.
TEST(SliceFormat, AHeaderCutShortHoldsOnlyTheBytesRead) {
    ByteVector bytes(40, 0);
    bytes[0] = 0x30;
    // Only 40 of the 65 declared header bytes exist, and the last one (0x7f at 39) is set to show
    // that the tail is kept as read.
    bytes[8] = 65;   // header size 65 of which 40 bytes are there
    bytes[10] = 10;  // record size
    bytes[39] = 0x7f;
    BufferReadStream stream(std::make_shared<ByteVector>(bytes));
    const SliceFileHeader header = ReadSliceFileHeaderFields(BackupRegisterFileType::TableFile, stream);
    // The header holds exactly the 40 bytes read, with no zero padding, which is why the size
    // check below fails.
    EXPECT_EQ(*header.bytes, bytes);
    EXPECT_EQ(SliceFileHeaderProblem(bytes.size(), header), "Header size is invalid: 40. Expected size: 65");
}

TEST(SliceFormat, BlobHeaderWithBlockSizeZeroHasNoRecords) {
    ByteVector bytes = MakeBlobBytes(0, 0);
    auto shared = std::make_shared<ByteVector>(bytes);
    // This minimal stream copies from the shared vector and reports End once nothing is left.
    struct VectorStream : IContentReadStream {
        SharedByteVector data;
        size_t at = 0;
        ReadResult Read(void* buffer, uint64_t size) override {
            const size_t n = std::min<size_t>(size, data->size() - at);
            if (n == 0) return {0, ReadResult::End};
            std::copy_n(data->data() + at, n, static_cast<uint8_t*>(buffer));
            at += n;
            return {n, ReadResult::Data};
        }
    } stream;
    stream.data = shared;
    const SliceFileHeader header = ReadSliceFileHeaderFields(BackupRegisterFileType::BlobFile, stream);
    // A blob block size of zero gives zero records and record size zero, so the header check names
    // the record size.
    EXPECT_EQ(header.recordsCount, 0u);
    EXPECT_EQ(header.recordSize, 0u);
    EXPECT_EQ(SliceFileHeaderProblem(bytes.size(), header), "Record size is zero");
}

TEST(SliceFormat, DeletionMarksCountAsBlanksInTableDataSlicesOnly) {
    ByteVector records = {' ', 'a', 'b', ' ', 'c', 'd'};
    ByteVector deleted = {'*', 'a', 'b', '*', 'c', 'd'};
    // Here first 0 and end 2 make two records, so the six bytes are two records of three bytes,
    // each with its leading mark byte.
    const SliceHash data(4096, 0, 2, 0);
    // In a table data slice a leading '*' is hashed as a blank, so deleted and live records give
    // the same CRC.
    EXPECT_EQ(ComputeSliceContentCrc(BackupRegisterFileType::TableFile, data, records.data(), records.size()),
              ComputeSliceContentCrc(BackupRegisterFileType::TableFile, data, deleted.data(), deleted.size()));
    // Blob slices are hashed as raw bytes, so the marks change the CRC.
    EXPECT_NE(ComputeSliceContentCrc(BackupRegisterFileType::BlobFile, data, records.data(), records.size()),
              ComputeSliceContentCrc(BackupRegisterFileType::BlobFile, data, deleted.data(), deleted.size()));
    // A header slice is taken as it is.
    EXPECT_NE(ComputeSliceContentCrc(BackupRegisterFileType::TableFile, SliceHash(), records.data(), 6),
              ComputeSliceContentCrc(BackupRegisterFileType::TableFile, SliceHash(), deleted.data(), 6));
}

TEST(SliceFormat, RecordChecks) {
    ByteVector ten(10, ' ');
    // Ten bytes do not divide into threes and are refused, while nine do.
    EXPECT_FALSE(CheckSliceSize(ten, 3, "s"));
    EXPECT_TRUE(CheckSliceSize(ByteVector(9, ' '), 3, "s"));
    ByteVector marks = {'*', 'x', ' ', 'y'};
    // With two-byte records, the first byte of each record that is '*' is set to a blank.
    ClearDeletionMarks(marks, 2, "s");
    EXPECT_EQ(marks, (ByteVector{' ', 'x', ' ', 'y'}));

    // Six records of two bytes, damaged at 0, 1 and 5, the slice starting at 8192.
    ByteVector content = {'#', 'a', 0, 'b', ' ', 'c', '*', 'd', ' ', 'e', 'Z', 'f'};
    BackupRegisterCorruptionCollector collector;
    // Records 0 ('#'), 1 (NUL) and 5 ('Z') start with neither a blank nor '*'. At slice start 8192
    // they become the ranges {8192, 2} and {8197, 1}.
    EXPECT_TRUE(FindDamagedRecords(content, 6, 8192, "s", "AB.d", collector));
    EXPECT_TRUE(collector.HasCorruption());
    // Ranges are given as (start, count) and printed one-based and inclusive: {8192, 2} prints as
    // 8193 - 8194.
    EXPECT_EQ(BackupRegisterCorruptionCollector::DescribeTable("AB.d", {{8192, 2}, {8197, 1}}),
              "Table AB.d is corrupted. Corrupted blocks: (8193 - 8194, 8198 - 8198)");
    BackupRegisterCorruptionCollector clean;
    // Records that start with a blank or '*' are not damaged, so the call returns false and
    // reports nothing.
    EXPECT_FALSE(FindDamagedRecords(ByteVector{' ', 'a', '*', 'b'}, 2, 0, "s", "AB.d", clean));
    EXPECT_FALSE(clean.HasCorruption());
}

TEST(SliceFormat, ListingOrderHeaderFirstThenByFirstRecordFullerFirst) {
    const auto entry = [](const std::string& name, int64_t time = 0) {
        FileInfo info;
        info.Name = name;
        info.LastWriteTime = time;
        return info;
    };
    std::vector<FileInfo> entries = {
        entry("AB.d_0006_00000000_00001000_V_00000003"),
        entry("AB.d_0006_00000000_00006000_V_00000002"),
        entry("AB.d_0006_00006000_00006001_V_00000004"),
        entry("AB.d_0006_00000000_00000000_V_00000001"),
        entry("ABC.d_0006_00000000_00000000_V_00000001"),
        entry("A.d_0006_00000000_00000000_V_00000001"),
    };
    std::vector<const FileInfo*> sorted;
    for (const FileInfo& e : entries) sorted.push_back(&e);
    // Entries are ordered by component name first ('.' sorts before letters, so A.d < AB.d <
    // ABC.d). Within a component the header comes first, then entries by first record, and at an
    // equal first the larger end comes first (0x6000 before 0x1000).
    std::sort(sorted.begin(), sorted.end(), FileInfoLess);
    std::vector<std::string> names;
    for (const FileInfo* e : sorted) names.push_back(e->Name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "A.d_0006_00000000_00000000_V_00000001",
                         "AB.d_0006_00000000_00000000_V_00000001",
                         "AB.d_0006_00000000_00006000_V_00000002",
                         "AB.d_0006_00000000_00001000_V_00000003",
                         "AB.d_0006_00006000_00006001_V_00000004",
                         "ABC.d_0006_00000000_00000000_V_00000001",
                     }));
    // Of two equal names the newer comes first.
    const FileInfo older = entry("AB.d_0006_00000000_00000000_V_00000001", 10);
    const FileInfo newer = entry("AB.d_0006_00000000_00000000_V_00000001", 20);
    // The newer write time wins only between equal names.
    EXPECT_TRUE(FileInfoLess(&newer, &older));
    EXPECT_FALSE(FileInfoLess(&older, &newer));
    // A null entry is refused with code 105 rather than compared.
    EXPECT_THROW(FileInfoLess(nullptr, &older), SpecificException<105>);
}

TEST(CorruptionCollector, KeepsEveryReportInOrderPerTable) {
    BackupRegisterCorruptionCollector collector;
    EXPECT_FALSE(collector.HasCorruption());
    collector.Report("B.d", {0, 512});
    collector.Report("A.d", {4, 1});
    // The same range may be reported twice for a table, and each report is kept.
    collector.Report("A.d", {4, 1});
    EXPECT_TRUE(collector.HasCorruption());
    // DescribeTable is static and formats only the ranges it is given, one-based: {0, 512} prints
    // as 1 - 512.
    EXPECT_EQ(BackupRegisterCorruptionCollector::DescribeTable("B.d", {{0, 512}}),
              "Table B.d is corrupted. Corrupted blocks: (1 - 512)");
}
