#include "core/logging/AbortRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

class Operation : public IAbortable {
public:
    explicit Operation(AbortRegistry* registry = nullptr) : m_registry(registry) {}
    void Abort() override {
        ++aborts;
        if (m_registry) m_registry->Unregister(this);
    }
    std::atomic<int> aborts{0};

private:
    AbortRegistry* m_registry;
};

}  // namespace

// Nothing alive to wait for: AbortAll returns before its first one-second
// wait would end. Run on a detached thread so that a hang fails the test
// instead of blocking it.
TEST(AbortRegistryTest, ReturnsAtOnceWhenNothingAliveIsRegistered) {
    struct Case {
        const char* name;
        bool registerDeadObject;
    };
    for (const Case& c : {Case{"empty", false}, Case{"only a destroyed object", true}}) {
        SCOPED_TRACE(c.name);
        auto registry = std::make_shared<AbortRegistry>();
        if (c.registerDeadObject) {
            auto gone = std::make_shared<Operation>();
            registry->Register(gone);
        }
        auto returned = std::make_shared<std::promise<void>>();
        std::future<void> done = returned->get_future();
        std::thread([registry, returned] {
            registry->AbortAll();
            returned->set_value();
        }).detach();
        EXPECT_EQ(done.wait_for(std::chrono::milliseconds(500)), std::future_status::ready);
    }
}

TEST(AbortRegistryTest, EachObjectAbortedOncePerCall) {
    AbortRegistry registry;
    auto operation = std::make_shared<Operation>(&registry);
    registry.Register(operation);
    registry.Register(operation);
    registry.AbortAll();
    EXPECT_EQ(operation->aborts, 1);
    registry.AbortAll();
    EXPECT_EQ(operation->aborts, 2);
}

TEST(AbortRegistryTest, DestroyedObjectsDropOut) {
    AbortRegistry registry;
    auto gone = std::make_shared<Operation>();
    registry.Register(gone);
    gone.reset();
    auto kept = std::make_shared<Operation>(&registry);
    registry.Register(kept);
    EXPECT_EQ(registry.RegisteredCount(), 1u);
    registry.AbortAll();
    EXPECT_EQ(kept->aborts, 1);
}

TEST(AbortRegistryTest, WaitsForAnAbortedObjectToUnregisterFromAnotherThread) {
    AbortRegistry registry;
    auto operation = std::make_shared<Operation>();
    registry.Register(operation);
    std::atomic<bool> done{false};
    std::thread finisher([&] {
        while (operation->aborts == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = true;
        registry.Unregister(operation.get());
    });
    registry.AbortAll();
    EXPECT_TRUE(done);
    finisher.join();
}

TEST(AbortRegistryTest, DestructionOfAnAbortedObjectEndsTheWait) {
    AbortRegistry registry;
    auto operation = std::make_shared<Operation>();
    registry.Register(operation);
    std::thread dropper([&] {
        while (operation->aborts == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        operation.reset();
    });
    registry.AbortAll();
    dropper.join();
    EXPECT_FALSE(operation);
}
