// Notification templates: partners' own versions and the older layout.
#include <gtest/gtest.h>

#include "persistency/codebase/NotificationTemplatePersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Sets TemplateId and PartnerId from the arguments and derives the body from the name, so a
// read-back body shows which record was found.
NotificationTemplate MakeTemplate(int32_t templateId, int32_t partnerId, const std::string& name) {
    NotificationTemplate item;
    item.Id = 50;  // ignored on add
    item.TemplateId = templateId;
    item.PartnerId = partnerId;
    item.Name = name;
    item.Body = "Body of " + name;
    return item;
}

// The store is built on the fixture's factory; the conversion test further down builds its own.
class NotificationTemplateTest : public FolderFixture {
protected:
    NotificationTemplatePersistencyCodeBase m_templates{m_factory};
};

// A TemplateId of 0 on add makes the new record its own template: record 1 reads back with
// TemplateId 1.
TEST_F(NotificationTemplateTest, FirstRecordNamesItsTemplateAndPartnersGetTheirOwn) {
    m_templates.Open(nullptr);
    EXPECT_EQ(m_templates.AddNotificationTemplate(MakeTemplate(0, 0, "welcome")), 1);
    EXPECT_EQ(m_templates.GetNotificationTemplate(1).TemplateId, 1);
    EXPECT_EQ(m_templates.AddNotificationTemplate(MakeTemplate(7, 5, "seven")), 2);
    // The partner lookup takes a template id and a partner, returns whether it found a record and
    // fills its last argument only then, so the false call leaves untouched exactly as built.
    NotificationTemplate found;
    ASSERT_TRUE(m_templates.GetPartnerNotificationTemplate(7, 5, found));
    EXPECT_EQ(found.Id, 2);
    NotificationTemplate untouched = MakeTemplate(9, 9, "untouched");
    EXPECT_FALSE(m_templates.GetPartnerNotificationTemplate(7, 6, untouched));
    EXPECT_EQ(untouched, MakeTemplate(9, 9, "untouched"));

    // Same partner: name and body change in place.
    NotificationTemplate change = MakeTemplate(1, 0, "hello");
    change.Id = 1;
    m_templates.ModifyNotificationTemplate(change);
    EXPECT_EQ(m_templates.GetNotificationTemplate(1), change);

    // Another partner: a version of its own, the first record unchanged.
    NotificationTemplate own = MakeTemplate(1, 8, "partner eight");
    // Modifying record 1 with partner 8 adds record 3 carrying TemplateId 1 for that partner;
    // repeating it fails with 1801 because partner 8 already has its version.
    own.Id = 1;
    m_templates.ModifyNotificationTemplate(own);
    EXPECT_EQ(m_templates.GetNotificationTemplate(1), change);
    ASSERT_TRUE(m_templates.GetPartnerNotificationTemplate(1, 8, found));
    EXPECT_EQ(found.Id, 3);
    EXPECT_EQ(found.Name, OptionalNonEmptyString("partner eight"));
    EXPECT_EQ(CatchFailure([&] { m_templates.ModifyNotificationTemplate(own); }).code, 1801);

    // All templates come back in record order, so their partners read 0, 5, 8.
    const auto all = Drain(*m_templates.EnumerateAllNotificationTemplates());
    std::vector<int32_t> partners;
    for (const auto& t : all) partners.push_back(t.PartnerId);
    EXPECT_EQ(partners, (std::vector<int32_t>{0, 5, 8}));
    EXPECT_TRUE(Drain(*m_templates.EnumerateNotificationTemplates(6)).empty());
    EXPECT_EQ(Drain(*m_templates.EnumerateNotificationTemplates(5)).size(), 1u);
}

// A record's template id may not change, and a missing id gives 1800 with a full stop for modify,
// remove and get alike.
TEST_F(NotificationTemplateTest, RefusedChanges) {
    m_templates.AddNotificationTemplate(MakeTemplate(0, 0, "welcome"));
    NotificationTemplate retarget = MakeTemplate(4, 3, "x");
    retarget.Id = 1;
    struct Case {
        std::function<void()> call;
        int32_t code;
        std::string message;
    };
    NotificationTemplate missing = MakeTemplate(1, 0, "x");
    missing.Id = 9;
    const Case cases[] = {
        {[&] { m_templates.ModifyNotificationTemplate(retarget); }, 1800,
         "Notification template modification error: modification of templateId prohibited."},
        {[&] { m_templates.ModifyNotificationTemplate(missing); }, 1800,
         "Notification template #9 not found in the database."},
        {[&] { m_templates.RemoveNotificationTemplate(9); }, 1800, "Notification template #9 not found in the database."},
        {[&] { m_templates.GetNotificationTemplate(9); }, 1800, "Notification template #9 not found in the database."},
    };
    for (const Case& c : cases) {
        const Failure failure = CatchFailure(c.call);
        EXPECT_EQ(failure.code, c.code);
        EXPECT_EQ(failure.message, c.message);
    }
    // A template with no name and one with a 51-character name are both refused, and the single
    // record remains.
    NotificationTemplate unnamed = MakeTemplate(0, 2, "x");
    unnamed.Name = OptionalNonEmptyString();
    CatchFailure([&] { m_templates.AddNotificationTemplate(unnamed); }, true);
    CatchFailure([&] { m_templates.AddNotificationTemplate(MakeTemplate(0, 2, std::string(51, 'n'))); }, true);
    EXPECT_EQ(Drain(*m_templates.EnumerateAllNotificationTemplates()).size(), 1u);
    // Removing the only record leaves the table empty.
    m_templates.RemoveNotificationTemplate(1);
    EXPECT_TRUE(Drain(*m_templates.EnumerateAllNotificationTemplates()).empty());
}

// The old layout has no TemplateId; conversion sets it to the record's own Id, so records 4 and 9
// become templates 4 and 9.
TEST(NotificationTemplateConversionTest, OldTemplatesBecomeTheirOwnTemplateIds) {
    TempFolder folder;
    const auto old = MakeStructure({FieldInfo("Id", FieldInfo::Int32), FieldInfo("Name", FieldInfo::Character, 52),
                                    FieldInfo("PartnerId", FieldInfo::Int32), FieldInfo("Body", FieldInfo::Memo)});
    ASSERT_EQ(ComputeTableFingerprint(*old), "F296D75D89C63639242E");
    WithTable(folder.Path().string(), "notification_template", old.get(), [](CodeBaseTable& table) {
        for (int32_t id : {4, 9, 11}) {
            auto append = table.Append(TableEditOptions{});
            table.SetInt32("Id", id);
            table.SetString("Name", "t" + std::to_string(id));
            table.SetInt32("PartnerId", 2);
            table.SetMemoValue("Body", "body " + std::to_string(id));
            append->Commit();
        }
        table.DeleteRecord();  // the last one: kept deleted through the conversion
    });
    CodeBaseTableFactory factory(folder.Path().string());
    NotificationTemplatePersistencyCodeBase templates(factory);
    // No Open: the first read converts by itself.
    const auto all = Drain(*templates.EnumerateNotificationTemplates(2));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].TemplateId, 4);
    EXPECT_EQ(all[1].TemplateId, 9);
    EXPECT_EQ(all[1].Body, OptionalNonEmptyString("body 9"));
    // Record 11 was deleted before conversion and stays deleted: get fails, yet the next add
    // returns 12, one past it.
    EXPECT_EQ(CatchFailure([&] { templates.GetNotificationTemplate(11); }).code, 1800);
    EXPECT_EQ(templates.AddNotificationTemplate(MakeTemplate(0, 2, "new")), 12);
}

}  // namespace
