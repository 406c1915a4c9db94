// The files the account-key, custom-column, location and notification
// classes create carry the structures older files are converted to.
#include <gtest/gtest.h>

#include "persistency/codebase/AutoDeploymentHistoryPersistencyCodeBase.h"
#include "persistency/codebase/CustomColumnPersistencyCodeBase.h"
#include "persistency/codebase/EncryptionKeyFingerprintPersistencyCodeBase.h"
#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"
#include "persistency/codebase/NotificationRulePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTemplatePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTransportPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Opens each persistency class on a new folder and compares the fingerprint of every table file it
// creates with the expected value, so a change to a created structure fails the case named by its
// table. OpenIn turns each class into a plain function pointer, so one case list can hold all of
// them. The loop runs each case in its own temporary folder and factory.
template <typename Persistency>
void OpenIn(const CodeBaseTableFactory& factory) {
    // The object lives only for this call, so whatever Open writes is left in the factory's folder
    // once it is destroyed.
    Persistency persistency(factory);
    // No history is passed, and the folder is new, so Open meets no earlier file of the table.
    persistency.Open(nullptr);
}

TEST(AccountNotificationLayoutsTest, NewFilesHaveTheCurrentFingerprints) {
    // One case per table file; a class that creates two tables, such as the custom-column one,
    // appears twice with the same opener.
    struct Case {
        void (*open)(const CodeBaseTableFactory&);
        const char* table;
        const char* fingerprint;
    };
    const Case cases[] = {
        {OpenIn<AutoDeploymentHistoryPersistencyCodeBase>, "auto_deployment_history", "7FA86E82591137CDA5C8"},
        {OpenIn<EncryptionKeyFingerprintPersistencyCodeBase>, "encryption_key_fingerprint", "C3B680F75779733091FB"},
        {OpenIn<CustomColumnPersistencyCodeBase>, "custom_column", "66E2E7BADDF21417B6D4"},
        {OpenIn<CustomColumnPersistencyCodeBase>, "custom_column_value", "BEC97001698F6F3C70A0"},
        {OpenIn<LocationPersistencyCodeBase>, "location", "E5F0482383E92E9D3E44"},
        {OpenIn<LocationPersistencyCodeBase>, "location_distance", "715E0F1619B50E6B1E61"},
        {OpenIn<NotificationRulePersistencyCodeBase>, "notification_rule", "C637C232AFF87C669EDE"},
        {OpenIn<NotificationRulePersistencyCodeBase>, "notification_inactive_rule", "B67286B0206277BCBFA5"},
        {OpenIn<NotificationTemplatePersistencyCodeBase>, "notification_template", "A70E3B011D8575ED683F"},
        {OpenIn<NotificationTransportPersistencyCodeBase>, "notification_transport", "0AD37FC645D01FF19D26"},
        {OpenIn<NotificationExpressionValuePersistencyCodeBase>, "notification_expression_value",
         "A7A070AA0DD0768703FE"},
        {OpenIn<NotificationQueuePersistencyCodeBase>, "notification_queue", "E9B21F346C918A1608B0"},
        {OpenIn<NotificationRuleStatePersistencyCodeBase>, "notification_rule_statecache", "B3A7C4DEE34C55BFC978"},
    };
    // A new TempFolder and factory for each case keep tables created by an earlier case from
    // changing a later fingerprint.
    for (const Case& c : cases) {
        TempFolder folder;
        CodeBaseTableFactory factory(folder.Path().string());
        c.open(factory);
        // Streaming the table name labels a failed expectation with the table whose file differs.
        EXPECT_EQ(FileFingerprint(folder.Path().string(), c.table), c.fingerprint) << c.table;
    }
}

}  // namespace
