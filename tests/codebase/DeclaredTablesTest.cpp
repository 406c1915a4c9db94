/*
 * Creates, fills, reopens and walks every declared table layout under both index modes, and
 * compares each tag's walk with an order the test works out on its own. Generate makes twelve
 * records with per-field permuted values. Append writes them through the layer. ExpectedWalk
 * filters them with PassesFilter and sorts them with CompareByItems, while Walk reads the order
 * the engine actually gives. In Compatible mode the xbase engine first creates the file with
 * Compatible-mode tag expressions, so opening it must report that mode. A second test checks that
 * the partner table's unique tag rejects a repeated Uid only among actual versions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DeclaredTables.h"
#include "TableTestSupport.h"
#include "codebase/CodeBaseExceptions.h"
#include "codebase/engine/Table.h"

namespace codebase_test {
namespace {

// The record count is also the modulus in Generate, so each field's v covers 0..11 exactly once.
// Walk stops after kRecords + 1 entries.
constexpr int kRecords = 12;

// The values a generated record holds, by field position: integers for
// Int32, Int64 and Numeric fields, doubles for Double fields, the raw
// bytes for Character fields.
struct Record {
    uint32_t recno = 0;
    bool deleted = false;
    std::vector<int64_t> integers;
    std::vector<double> doubles;
    std::vector<std::string> bytes;
};

// Returns 0 after reporting a missing field, so the test fails but still reads a valid slot
// instead of indexing out of range.
int FieldIndex(const DeclaredTable& table, const std::string& name) {
    for (size_t i = 0; i < table.fields.size(); ++i) {
        if (table.fields[i].Name == name) {
            return static_cast<int>(i);
        }
    }
    ADD_FAILURE() << table.name << " has no field " << name;
    return 0;
}

// Every field gets a value of its own order: v runs through 0..11 in a
// different permutation per field, so each tag walks the records in
// another order, and no two records share a value of one field.
std::vector<Record> Generate(const DeclaredTable& table) {
    static const int kMultipliers[] = {1, 5, 7, 11};
    std::vector<Record> records(kRecords);
    for (int r = 0; r < kRecords; ++r) {
        Record& record = records[r];
        record.recno = static_cast<uint32_t>(r + 1);
        // Records r = 3 and r = 8 (recnos 4 and 9) are deleted.
        record.deleted = r % 5 == 3;
        record.integers.resize(table.fields.size());
        record.doubles.resize(table.fields.size());
        record.bytes.resize(table.fields.size());
        for (size_t k = 0; k < table.fields.size(); ++k) {
            const FieldInfo& field = table.fields[k];
            // Each multiplier 1, 5, 7, 11 shares no factor with 12, so r maps to a permutation of
            // 0..11. For k = 1 (multiplier 5): r = 0, 1, 2 give v = 3, 8, 1.
            const int v = (r * kMultipliers[k % 4] + static_cast<int>(k) * 3) % kRecords;
            const auto small = std::find_if(table.smallFields.begin(), table.smallFields.end(),
                                            [&](const auto& s) { return s.first == field.Name; });
            switch (field.Type) {
            case FieldInfo::Int32:
                // Small fields fold v into 0..n-1 and so repeat values. Other Int32 values v*37 +
                // 5k stay distinct because v is.
                record.integers[k] = small != table.smallFields.end() ? v % small->second : v * 37 + 5 * k;
                break;
            case FieldInfo::Int64:
                record.integers[k] = v * 1000003LL;
                break;
            case FieldInfo::Numeric:
                // One-digit Numeric fields take v % 10. Wider ones take (v*37) % 100, which stays
                // distinct for v < 100 because 37 and 100 share no factor.
                record.integers[k] = small != table.smallFields.end() ? v % small->second
                                     : field.Size == 1                ? v % 10
                                                                      : (v * 37) % 100;
                break;
            case FieldInfo::Double:
                // Values run from -7.5 to 6.25 plus k/1000, so Double keys include negatives.
                record.doubles[k] = (v - 6) * 1.25 + static_cast<double>(k) / 1000;
                break;
            case FieldInfo::Character: {
                std::string& raw = record.bytes[k];
                // This field is filled over its full size with no length prefix; its bytes often
                // exceed 0x7F, which tests unsigned byte order in the tags.
                if (field.Name == "EmAddrHash") {  // raw digest bytes, not a counted string
                    for (int i = 0; i < field.Size; ++i) {
                        raw.push_back(static_cast<char>((v * 29 + i * 7 + 0x80) & 0xFF));
                    }
                    break;
                }
                // Keeps 1 to 3 characters, never more than the room left after the two length
                // bytes.
                const size_t length = std::min<size_t>(1 + v % 3, static_cast<size_t>(field.Size - 2));
                // Even v gives upper case, odd v lower case, so each v has its own letter. For
                // example v = 5 gives length 3 and "fff".
                const std::string text(length, static_cast<char>((v % 2 != 0 ? 'a' : 'A') + v));
                // Two big-endian length bytes, then the text, then spaces up to the field size.
                // For v = 5 and Size 10 this gives "\0\3fff" followed by five spaces.
                raw = std::string{static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} + text;
                raw.resize(static_cast<size_t>(field.Size), ' ');
                break;
            }
            default:
                break;
            }
        }
    }
    return records;
}

// Deletion happens after Commit, on the record that was just appended. ASSERT_TRUE here returns
// only from Append, not from the test.
void Append(ICodeBaseTable& table, const DeclaredTable& declared, const Record& record) {
    auto scope = table.Append({0, false});
    for (size_t k = 0; k < declared.fields.size(); ++k) {
        const FieldInfo& field = declared.fields[k];
        const int position = static_cast<int>(k);
        switch (field.Type) {
        case FieldInfo::Int32:
        case FieldInfo::Numeric:
            // Numeric values go through SetInt32 like Int32 values.
            table.SetInt32(position, static_cast<int32_t>(record.integers[k]));
            break;
        case FieldInfo::Int64:
            table.SetInt64(position, record.integers[k]);
            break;
        case FieldInfo::Double:
            table.SetDouble(position, record.doubles[k]);
            break;
        case FieldInfo::Character:
            table.SetBytes(position, record.bytes[k].data(), record.bytes[k].size());
            break;
        case FieldInfo::Memo:
            // Memo text depends only on recno and is never part of a key.
            table.SetMemoValue(position, "memo " + std::to_string(record.recno));
            break;
        default:
            break;
        }
    }
    scope->Commit();
    if (record.deleted) {
        ASSERT_TRUE(table.DeleteRecord());
    }
}

// What each declared filter means, written out independently of the engine.
bool PassesFilter(const DeclaredTable& table, const std::string& filter, const Record& record) {
    // Filters are matched by their exact text, so a new or respelled filter fails at the lookup
    // below instead of being guessed. The lambdas capture record by reference and run only in the
    // lookup's call.
    const std::map<std::string, std::function<bool()>> meanings = {
        {"", [] { return true; }},
        {"Actual = 1", [&] { return record.integers[FieldIndex(table, "Actual")] == 1; }},
        {"Day <> 0", [&] { return record.integers[FieldIndex(table, "Day")] != 0; }},
        {"active = 1", [&] { return record.integers[FieldIndex(table, "active")] == 1; }},
        {"BITVAL(Flags, 0) = 0", [&] { return (record.integers[FieldIndex(table, "Flags")] & 1) == 0; }},
    };
    const auto meaning = meanings.find(filter);
    if (meaning == meanings.end()) {
        ADD_FAILURE() << "no meaning written down for the filter " << filter;
        return false;
    }
    return meaning->second();
}

// The order an xBase tool gives the tag's keys: text items by their bytes,
// number items by value (the generated numbers are not negative, so the
// decimal texts of the Compatible mode sort the same), descending items
// reversed, equal keys by record number.
int CompareByItems(const DeclaredTable& table, const DeclaredTag& tag, const Record& a, const Record& b) {
    for (const DeclaredItem& item : tag.items) {
        const int k = FieldIndex(table, item.field);
        const FieldInfo& field = table.fields[k];
        int order = 0;
        if (field.Type == FieldInfo::Character) {
            std::string left = a.bytes[k];
            std::string right = b.bytes[k];
            // firstCharacter is 1-based and the default -1 means the whole field. For example,
            // firstCharacter 3 and length 4 compare bytes 2..5.
            if (item.firstCharacter > 0) {
                const size_t start = static_cast<size_t>(item.firstCharacter - 1);
                left = left.substr(start, static_cast<size_t>(item.length));
                right = right.substr(start, static_cast<size_t>(item.length));
            }
            // memcmp compares as unsigned bytes, which matches the order of the raw high-bit bytes
            // Generate writes.
            order = std::memcmp(left.data(), right.data(), std::min(left.size(), right.size()));
        } else if (field.Type == FieldInfo::Double) {
            order = a.doubles[k] < b.doubles[k] ? -1 : (a.doubles[k] > b.doubles[k] ? 1 : 0);
        } else {
            order = a.integers[k] < b.integers[k] ? -1 : (a.integers[k] > b.integers[k] ? 1 : 0);
        }
        if (item.direction == IndexInfo::Descending) {
            order = -order;
        }
        if (order != 0) {
            return order;
        }
    }
    // Equal keys return 0, and stable_sort then keeps the input order, which is recno order.
    return 0;
}

std::vector<uint32_t> ExpectedWalk(const DeclaredTable& table, const DeclaredTag& tag,
                                   const std::vector<Record>& records) {
    std::vector<const Record*> members;
    for (const Record& record : records) {
        // A deleted record is excluded only when the tag skips deleted records.
        if ((!tag.skipDeleted || !record.deleted) && PassesFilter(table, tag.filter, record)) {
            members.push_back(&record);
        }
    }
    std::stable_sort(members.begin(), members.end(), [&](const Record* a, const Record* b) {
        return CompareByItems(table, tag, *a, *b) < 0;
    });
    std::vector<uint32_t> recnos;
    for (const Record* record : members) {
        recnos.push_back(record->recno);
    }
    return recnos;
}

std::vector<uint32_t> Walk(ICodeBaseTable& table, const std::string& tag) {
    table.SelectTag(tag);
    std::vector<uint32_t> recnos;
    // The bound stops a cursor that never reports its end; the extra entry then makes the
    // comparison fail.
    for (bool more = table.Top(); more && recnos.size() <= kRecords; more = table.Skip()) {
        recnos.push_back(table.RecNo());
    }
    return recnos;
}

// A file whose tags were written in the Compatible mode (decimal integer
// keys, names as declared), as older releases left them.
void CreateCompatibleFile(const std::string& folder, const DeclaredTable& declared, const TableStructure& structure) {
    // Builds the file with the xbase engine directly, taking the tag expressions in Compatible
    // form from the same structure the layer will open with.
    std::vector<xbase::FieldDefinition> fields;
    for (const FieldInfo& field : structure.GetFields()) {
        fields.push_back(ToFieldDefinition(field));
    }
    std::vector<xbase::TagDefinition> tags;
    for (const auto& index : structure.GetIndexes()) {
        tags.push_back({index->GetName(), index->GetExpression(IndexMode::Compatible), index->GetFilter(),
                        index->IsUnique(), false});
    }
    // The file is created and closed at once; the layer's OpenTable then finds it existing and
    // must detect the mode from its tags.
    xbase::Table::Create(xbase::TableFiles::InFolder(folder, declared.name), fields, tags)->Close();
}

class DeclaredTablesTest : public TableFixtureBase, public ::testing::TestWithParam<IndexMode> {};

TEST_P(DeclaredTablesTest, EveryDeclaredTableIsCreatedReopenedAndWalkedByEachTag) {
    const IndexMode mode = GetParam();
    for (const DeclaredTable& declared : DeclaredTables()) {
        SCOPED_TRACE(declared.name);
        const auto structure = declared.Structure();
        if (mode == IndexMode::Compatible) {
            CreateCompatibleFile(m_folder.Path().string(), declared, *structure);
        }
        const std::vector<Record> records = Generate(declared);
        {
            auto table = NewTable(declared.name);
            table->OpenTable(*structure, CodeBaseOpenMode::ReadWrite);
            // In Binary mode no file exists beforehand, so the layer creates one, and it must
            // choose Binary.
            ASSERT_EQ(table->GetIndexMode(), mode);
            for (const Record& record : records) {
                Append(*table, declared, record);
            }
            table->CloseTable();
        }
        auto table = NewTable(declared.name);
        table->OpenTable(*structure, CodeBaseOpenMode::ReadWrite);
        EXPECT_EQ(table->GetIndexMode(), mode);
        // An empty repair report means the reopened file needed no repairs.
        EXPECT_EQ(table->GetEngineTable()->Repairs(), "");
        EXPECT_EQ(table->GetEngineTable()->Tags().size(), declared.tags.size());
        for (const DeclaredTag& tag : declared.tags) {
            SCOPED_TRACE(tag.name);
            EXPECT_EQ(Walk(*table, tag.name), ExpectedWalk(declared, tag, records));
        }
        table->CloseTable();
    }
}

// Names the two instances Binary and Compatible instead of by index.
INSTANTIATE_TEST_SUITE_P(BothIndexModes, DeclaredTablesTest,
                         ::testing::Values(IndexMode::Binary, IndexMode::Compatible),
                         [](const auto& info) { return info.param == IndexMode::Binary ? "Binary" : "Compatible"; });

class DeclaredPartnerTest : public TableFixtureBase, public ::testing::Test {};

// "UidAc_tag" is unique among the actual versions only: superseded
// versions may repeat a Uid, a second actual one may not.
TEST_F(DeclaredPartnerTest, AUidIsUniqueAmongActualVersionsOnly) {
    const auto& tables = DeclaredTables();
    const auto partner = std::find_if(tables.begin(), tables.end(), [](const auto& t) { return t.name == "partner"; });
    ASSERT_NE(partner, tables.end());
    const auto structure = partner->Structure();
    auto table = NewTable("partner");
    table->OpenTable(*structure, CodeBaseOpenMode::ReadWrite);
    int32_t id = 0;
    // Every added record carries the same Uid and a fresh Id; only Actual varies.
    const auto add = [&](int actual) {
        auto scope = table->Append({0, false});
        table->SetInt32("Id", ++id);
        table->SetInt32("Actual", actual);
        table->SetString("Uid", "same-uid");
        scope->Commit();
    };
    // Records 1 to 4 get Actual 0, 1, 2, 0, so only record 2 is an actual version.
    add(0);
    add(1);
    add(2);
    add(0);
    try {
        // A second record with Actual 1 and the same Uid conflicts with record 2, so the append
        // must throw.
        add(1);
        ADD_FAILURE() << "a second actual version with the same Uid was stored";
    } catch (const CodeBaseException& e) {
        EXPECT_EQ(e.Code(), -340);
    }
    // The count stays 4, so the failed append left no record behind.
    EXPECT_EQ(table->GetRecordCount(), 4u);
    // Only record 2 appears in either tag; the records with Actual 0 and 2 hold no place there.
    EXPECT_EQ(Walk(*table, "UidAc_tag"), (std::vector<uint32_t>{2}));
    EXPECT_EQ(Walk(*table, "PrPaAc_tag"), (std::vector<uint32_t>{2}));
}

}  // namespace
}  // namespace codebase_test
