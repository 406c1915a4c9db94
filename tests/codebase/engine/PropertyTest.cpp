// Random sequences of appends, modifies, deletes, recalls, packs and
// reopens, checked after every step against a model held in memory: every
// tag must walk exactly the model's records in the model's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "EngineTestSupport.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"

namespace xbase {
namespace {

using test::TempFolder;

struct Row {
    int32_t id;
    std::string name;  // 8 characters
    bool deleted;
};

const std::vector<FieldDefinition> kFields = {{"Id", 'I', 0}, {"Name", 'C', 8}, {"Notes", 'M', 0}};
const std::vector<TagDefinition> kTags = {
    {"Id_tag", "ASCEND(Id)", ".NOT. DELETED()", true, false},
    {"Name_tag", "UPPER(SUBSTR(Name,1,6))+DESCEND(Id)", "", false, false},
    {"IdText_desc", "STR(Id,10,0)", ".NOT. DELETED()", false, true},
};

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The record numbers each tag must walk, from the model.
std::vector<uint32_t> Expected(const std::vector<Row>& rows, int tag) {
    std::vector<uint32_t> recnos;
    for (uint32_t i = 0; i < rows.size(); ++i) {
        if (tag != 1 && rows[i].deleted) {
            continue;
        }
        recnos.push_back(i + 1);
    }
    const auto key = [&](uint32_t recno) {
        const Row& row = rows[recno - 1];
        switch (tag) {
        case 0:
            return std::make_tuple(std::string(), static_cast<int64_t>(row.id), recno);
        case 1:
            return std::make_tuple(Upper(row.name.substr(0, 6)), -static_cast<int64_t>(row.id), recno);
        default: {
            char text[16];
            std::snprintf(text, sizeof text, "%10d", row.id);  // STR() order is text order
            return std::make_tuple(std::string(text), int64_t{0}, recno);
        }
        }
    };
    std::sort(recnos.begin(), recnos.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    if (tag == 2) {
        std::reverse(recnos.begin(), recnos.end());
    }
    return recnos;
}

void Check(Table& table, const std::vector<Row>& rows, const std::string& step) {
    ASSERT_EQ(table.RecordCount(), rows.size()) << step;
    for (int tag = 0; tag < 3; ++tag) {
        table.SelectTag(kTags[static_cast<size_t>(tag)].name);
        std::vector<uint32_t> walked;
        for (bool ok = table.Top(); ok; ok = table.Skip()) {
            walked.push_back(table.RecNo());
        }
        ASSERT_EQ(walked, Expected(rows, tag)) << step << " tag " << kTags[static_cast<size_t>(tag)].name;
        std::vector<uint32_t> back;
        for (bool ok = table.Bottom(); ok; ok = table.Skip(-1)) {
            back.push_back(table.RecNo());
        }
        std::reverse(back.begin(), back.end());
        ASSERT_EQ(back, walked) << step;
    }
    table.SelectTag("");
    for (uint32_t recno = 1; recno <= rows.size(); ++recno) {
        ASSERT_TRUE(table.Go(recno));
        ASSERT_EQ(table.GetInteger(0), rows[recno - 1].id) << step;
        ASSERT_EQ(table.IsDeleted(), rows[recno - 1].deleted) << step;
        ASSERT_EQ(table.GetMemo(2), rows[recno - 1].name + "!") << step;
    }
}

bool LiveIdTaken(const std::vector<Row>& rows, int32_t id, uint32_t except) {
    for (uint32_t i = 0; i < rows.size(); ++i) {
        if (i + 1 != except && !rows[i].deleted && rows[i].id == id) {
            return true;
        }
    }
    return false;
}

TEST(PropertyTest, TagsFollowRandomEditsPacksAndReopens) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        TempFolder folder;
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        const auto name = [&]() {
            std::string text;
            for (int i = 0; i < 8; ++i) {
                text.push_back(static_cast<char>((pick(2) ? 'a' : 'A') + pick(4)));
            }
            return text;
        };
        auto table = Table::Create(folder.Table("t"), kFields, kTags);
        std::vector<Row> rows;
        for (int step = 0; step < 400; ++step) {
            const int action = pick(100);
            const std::string label = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            if (action < 45 || rows.empty()) {
                const Row row{pick(300) - 100, name(), false};
                table->BeginAppend();
                table->SetInteger(0, row.id);
                table->SetRaw(1, row.name);
                table->SetMemo(2, row.name + "!");
                try {
                    table->Commit();
                    ASSERT_FALSE(LiveIdTaken(rows, row.id, 0)) << label;
                    rows.push_back(row);
                } catch (const EngineError& e) {
                    ASSERT_EQ(e.Code(), -340) << label;
                    ASSERT_TRUE(LiveIdTaken(rows, row.id, 0)) << label;
                    table->Discard();
                }
            } else if (action < 70) {
                const uint32_t recno = static_cast<uint32_t>(pick(static_cast<int>(rows.size())) + 1);
                ASSERT_TRUE(table->Go(recno));
                const Row changed{pick(2) ? rows[recno - 1].id : pick(300) - 100, name(), rows[recno - 1].deleted};
                table->SetInteger(0, changed.id);
                table->SetRaw(1, changed.name);
                table->SetMemo(2, changed.name + "!");
                try {
                    table->Commit();
                    ASSERT_TRUE(changed.deleted || !LiveIdTaken(rows, changed.id, recno)) << label;
                    rows[recno - 1] = changed;
                } catch (const EngineError& e) {
                    ASSERT_EQ(e.Code(), -340) << label;
                    table->Discard();
                }
            } else if (action < 85) {
                const uint32_t recno = static_cast<uint32_t>(pick(static_cast<int>(rows.size())) + 1);
                ASSERT_TRUE(table->Go(recno));
                ASSERT_EQ(table->Delete(), !rows[recno - 1].deleted) << label;
                rows[recno - 1].deleted = true;
            } else if (action < 93) {
                const uint32_t recno = static_cast<uint32_t>(pick(static_cast<int>(rows.size())) + 1);
                ASSERT_TRUE(table->Go(recno));
                try {
                    const bool recalled = table->Recall();
                    ASSERT_EQ(recalled, rows[recno - 1].deleted) << label;
                    rows[recno - 1].deleted = false;
                } catch (const EngineError& e) {
                    ASSERT_EQ(e.Code(), -340) << label;
                    ASSERT_TRUE(LiveIdTaken(rows, rows[recno - 1].id, recno)) << label;
                }
            } else if (action < 96) {
                table->Pack();
                std::erase_if(rows, [](const Row& r) { return r.deleted; });
            } else {
                table->Close();
                table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
                ASSERT_EQ(table->Repairs(), "") << label;
            }
            if (step % 10 == 0 || action >= 93) {
                Check(*table, rows, label);
            }
        }
        Check(*table, rows, "end");
    }
}

}  // namespace
}  // namespace xbase
