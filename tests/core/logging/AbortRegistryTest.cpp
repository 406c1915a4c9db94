#include "core/logging/AbortRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST(AbortRegistryTest, EmptyRegistryReturnsAtOnce) {
    AbortRegistry registry;
    registry.AbortAll();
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
