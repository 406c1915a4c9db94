// Partner changes on a disk that runs full: the failure is reported as a
// full disk (114) and every partner keeps one current version. Needs a
// small tmpfs, so it runs where the test may mount one (root) and is
// skipped elsewhere.
#include <gtest/gtest.h>


#include "base/Exception.h"

#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/PartnerTables.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

class PartnerDiskFullTest : public SmallDiskFixture {};

TEST_F(PartnerDiskFullTest, AChangeThatFindsTheDiskFullIsReportedAndUndone) {
    CodeBaseTableFactory factory(Folder());
    {
        PartnerPersistencyCodeBase partners(factory);
        partners.Open(nullptr);
        for (int i = 1; i <= 3; ++i) {
            PartnerInfo partner;
            partner.Name = NameText(OptionalNonEmptyString("p" + std::to_string(i)));
            partners.AddPartner(partner, UnixTime::FromSeconds(i));
        }
        Fill();
        int32_t code = 0;
        for (int round = 0; round < 200 && code == 0; ++round) {
            PartnerInfo change;
            change.Id = 1 + round % 3;
            change.MailFrom = std::string(2000, static_cast<char>('a' + round % 26));
            change.Discount = round;
            try {
                partners.ModifyPartner(change, UnixTime::FromSeconds(100 + round));
            } catch (const Exception& e) {
                code = e.Code();
            }
        }
        EXPECT_EQ(code, 114);
        for (int32_t id = 1; id <= 3; ++id) {
            EXPECT_NO_THROW(partners.GetPartnerRecordById(id)) << id;
        }
    }
    Unfill();
    {
        PartnerPersistencyCodeBase partners(factory);
        partners.Open(nullptr);
        for (int32_t id = 1; id <= 3; ++id) {
            EXPECT_NO_THROW(partners.GetPartnerRecordById(id)) << id;
        }
    }
    WithTable(Folder(), "partner", nullptr, [](CodeBaseTable& table) {
        std::map<int32_t, int> current;
        for (bool more = table.Top(); more; more = table.Skip(1)) {
            if (table.GetInt32(PartnerField::Actual) == 1) ++current[table.GetInt32(PartnerField::PartnerId)];
            EXPECT_EQ(table.GetInt32(PartnerField::ModUserId), 0);
        }
        EXPECT_EQ(current, (std::map<int32_t, int>{{1, 1}, {2, 1}, {3, 1}}));
    });
}

}  // namespace
