// Notification transports on a disk that runs full: the failure is a full
// disk (114), each transport reported stored reads back whole, and the
// transport that failed is not there half-written.
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "persistency/codebase/NotificationTransportPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

class NotificationDiskFullTest : public SmallDiskFixture {};

TEST_F(NotificationDiskFullTest, ATransportThatFindsTheDiskFullIsNotStored) {
    CodeBaseTableFactory factory(Folder());
    std::vector<int32_t> stored;
    int32_t code = 0;
    {
        NotificationTransportPersistencyCodeBase transports(factory);
        transports.Open(nullptr);
        Fill();
        for (int round = 0; round < 400 && code == 0; ++round) {
            NotificationTransport transport;
            transport.PartnerId = round;
            transport.Type = NotificationTransportType::Smtp;
            transport.Parameters = std::string(3000, static_cast<char>('a' + round % 26));
            try {
                stored.push_back(transports.AddNotificationTransport(transport));
            } catch (const Exception& e) {
                code = e.Code();
            }
        }
    }
    EXPECT_EQ(code, 114);
    Unfill();
    NotificationTransportPersistencyCodeBase transports(factory);
    transports.Open(nullptr);
    const auto all = Drain(*transports.EnumerateAllNotificationTransports());
    ASSERT_EQ(all.size(), stored.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].Id, stored[i]);
        EXPECT_EQ(all[i].Parameters, std::string(3000, static_cast<char>('a' + i % 26)));
    }
}

}  // namespace
